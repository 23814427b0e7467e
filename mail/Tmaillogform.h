// The mail log: what was sent to whom and when, latest first, and the
// server's reason for a refused message. The list can be exported.
#pragma once

#include <QDialog>

class QTableWidget;

class TMailLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TMailLogForm(QWidget* owner);

    QTableWidget* grid;
    void fillGrid();
    void exportButtonClick();
};

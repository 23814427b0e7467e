// The loud warning dialog behind WarningBox: red, with a yellow message.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QAction;

class TWarningForm : public QDialog {
    Q_OBJECT
public:
    explicit TWarningForm(QWidget* owner);

    QLabel* msg;
    QPushButton* YesButton;
    QPushButton* NoButton;
    QAction* YesAction;
    QAction* noAction;

protected:
    void showEvent(QShowEvent* event) override;
};

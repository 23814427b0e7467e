// A small dialog that asks for the centre name.
#pragma once

#include <QDialog>

class QLineEdit;

class TCentreNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TCentreNameForm(QWidget* owner, const QString& current);
    QString name() const;

    QLineEdit* centreName;
};

// Asks for the name and stores it; a blank name is refused and asked
// again. False when cancelled.
bool AskCentreName(QWidget* owner);

// Turns every letter typed into a line edit into a capital as it is typed
// (codes of courses are kept in capitals).
#pragma once

#include <QValidator>

class QLineEdit;

class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    explicit UpperCaseValidator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;

    // Puts a validator on the edit that turns typed letters into capitals.
    static void attachTo(QLineEdit* edit);
};

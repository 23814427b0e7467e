#include "Uppercasevalidator.h"

#include <QLineEdit>

QValidator::State UpperCaseValidator::validate(QString& input, int& /*pos*/) const {
    input = input.toUpper();
    return Acceptable;
}

void UpperCaseValidator::attachTo(QLineEdit* edit) {
    edit->setValidator(new UpperCaseValidator(edit));
}

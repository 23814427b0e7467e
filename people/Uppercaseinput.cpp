#include "Uppercaseinput.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Accepts every text and turns its letters into capitals; the line edit
// takes the changed text and keeps the cursor where it was.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

void ForceUpperCase(QLineEdit* edit) {
    edit->setValidator(new UpperCaseValidator(edit));
}

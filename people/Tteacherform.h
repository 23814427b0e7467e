// The window in which one teacher is typed in or changed.
#pragma once

#include "Records.h"
#include "Tpersonform.h"

class QComboBox;

class TTeacherForm : public TPersonForm {
    Q_OBJECT
public:
    explicit TTeacherForm(QWidget* owner);

    void fillForm(const Teacher& teacher);
    // Copies the boxes into the record, texts exactly as typed; false (and
    // the record untouched) when the number is missing or not a number.
    bool fillRecord(Teacher& teacher);

    // How the teacher is paid: per hour or a share of the fees, and the
    // rate (an amount an hour, or a percentage).
    QComboBox* payBasis;
    QLineEdit* payRate;
};

// The window in which one teacher is typed in or changed.
#pragma once

#include "Records.h"
#include "Tpersonform.h"

class TTeacherForm : public TPersonForm {
    Q_OBJECT
public:
    explicit TTeacherForm(QWidget* owner);

    void fillForm(const Teacher& teacher);
    // Copies the boxes into the record, texts exactly as typed; false (and
    // the record untouched) when the number is missing or not a number.
    bool fillRecord(Teacher& teacher);
};

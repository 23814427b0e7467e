// The register of students. Opened from the main window, and by the
// enrolment and lesson windows as a student chooser (choosing = true).
#pragma once

#include "Tpersonlistform.h"

class TStudentListForm : public TPersonListForm {
    Q_OBJECT
public:
    explicit TStudentListForm(QWidget* owner, bool choosing = false);

    void insertActionExecute() override;
    void updateActionExecute() override;
    void deleteActionExecute() override;
};

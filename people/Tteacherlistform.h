// The register of teachers. Opened from the main window, and by the course
// form, the lesson window and the timetable as a teacher chooser
// (choosing = true).
#pragma once

#include "Tpersonlistform.h"

class TTeacherListForm : public TPersonListForm {
    Q_OBJECT
public:
    explicit TTeacherListForm(QWidget* owner, bool choosing = false);

    void insertActionExecute() override;
    void updateActionExecute() override;
    void deleteActionExecute() override;
};

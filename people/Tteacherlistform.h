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

// Why a teacher may not be deleted (a course names them, or a lesson was
// given by them), or an empty text when they may.
QString TeacherDeletionRefusal(qint64 teacherOid);

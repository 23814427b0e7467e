#include "Tstudentlistform.h"

#include "Tstudentform.h"

TStudentListForm::TStudentListForm(QWidget* owner, bool choosing)
    : TPersonListForm(
          owner, choosing,
          {"TStudentListForm", "學生列表", 180, PersonKind::Students, "Insert Record", ""}) {}

void TStudentListForm::insertActionExecute() {
    insertPerson<Student, TStudentForm>();
}

void TStudentListForm::updateActionExecute() {
    updatePerson<Student, TStudentForm>();
}

void TStudentListForm::deleteActionExecute() {
    deletePerson<Student>();
}

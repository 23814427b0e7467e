#include "Tteacherlistform.h"

#include "Tteacherform.h"

TTeacherListForm::TTeacherListForm(QWidget* owner, bool choosing)
    : TPersonListForm(
          owner, choosing,
          {"TTeacherListForm", "教師列表", 200, PersonKind::Teachers, "", "Export Record"}) {}

void TTeacherListForm::insertActionExecute() {
    insertPerson<Teacher, TTeacherForm>();
}

void TTeacherListForm::updateActionExecute() {
    updatePerson<Teacher, TTeacherForm>();
}

void TTeacherListForm::deleteActionExecute() {
    deletePerson<Teacher>();
}

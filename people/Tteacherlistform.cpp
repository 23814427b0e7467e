#include "Tteacherlistform.h"

#include "Tteacherform.h"

TTeacherListForm::TTeacherListForm(QWidget* owner, bool choosing)
    : TPersonListForm(owner, choosing,
                      {"TTeacherListForm", "教師列表", "Teacher", 200, PersonKind::Teachers}) {}

void TTeacherListForm::insertActionExecute() {
    insertPerson<Teacher, TTeacherForm>();
}

void TTeacherListForm::updateActionExecute() {
    updatePerson<Teacher, TTeacherForm>();
}

void TTeacherListForm::deleteActionExecute() {
    deletePerson(TeacherDeletionRefusal);
}

QString TeacherDeletionRefusal(qint64 teacherOid) {
    velmoDatabase& db = Database();
    if (db.scalar("SELECT 1 FROM Course WHERE teacher = ? LIMIT 1", {teacherOid}).isValid())
        return "這教師有課堂記錄, 不能刪除.";
    if (db.scalar("SELECT 1 FROM ClassTake WHERE teacher = ? LIMIT 1", {teacherOid}).isValid())
        return "這教師有上課記錄, 不能刪除.";
    return QString();
}

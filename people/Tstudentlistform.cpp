#include "Tstudentlistform.h"

#include "Feesstore.h"
#include "Tstudentform.h"

TStudentListForm::TStudentListForm(QWidget* owner, bool choosing)
    : TPersonListForm(owner, choosing,
                      {"TStudentListForm", "學生列表", "Student", 180, PersonKind::Students}) {}

void TStudentListForm::insertActionExecute() {
    insertPerson<Student, TStudentForm>();
}

void TStudentListForm::updateActionExecute() {
    updatePerson<Student, TStudentForm>();
}

void TStudentListForm::deleteActionExecute() {
    deletePerson(StudentDeletionRefusal);
}

QString StudentDeletionRefusal(qint64 studentOid) {
    velmoDatabase& db = Database();
    if (db.scalar("SELECT 1 FROM Course_students WHERE student = ? LIMIT 1", {studentOid})
            .isValid())
        return "這學生有課堂記錄, 不能刪除.";
    if (db.scalar("SELECT 1 FROM Attendance WHERE student = ? LIMIT 1", {studentOid}).isValid())
        return "這學生有上課記錄, 不能刪除.";
    if (FeesStore(db).hasPayments(Reference<Student>(studentOid)))
        return FeesText::StudentHasPayments;
    return QString();
}

#include "Tstudentlistform.h"

#include "Feesstore.h"
#include "Modalseam.h"
#include "Tmailsendform.h"
#include "Tstudentform.h"
#include "Windowactions.h"

TStudentListForm::TStudentListForm(QWidget* owner, bool choosing)
    : TPersonListForm(owner, choosing,
                      {"TStudentListForm", "學生列表", "Student", 180, PersonKind::Students}) {
    mailAction = MakeAction(this, "mailAction", "電郵 F6", Qt::Key_F6, [this] {
        if (!this->choosing())
            mailActionExecute();
    });
    // After the six commands of the panel.
    MakeActionButton(actionPanel, "mailButton", mailAction, 8 + 6 * 118, 6, 110, 33);
}

QVector<Reference<Student>> TStudentListForm::mailRecipients() const {
    int from = grid->selectionTop();
    int to = grid->selectionBottom();
    if (from < 1 || to <= from) {
        from = 1;
        to = grid->rowCount() - 1;
    }
    QVector<Reference<Student>> students;
    for (int row = from; row <= to; ++row)
        if (const qint64 oid = grid->cell(0, row).toLongLong(); oid != 0)
            students << Reference<Student>(oid);
    return students;
}

void TStudentListForm::mailActionExecute() {
    const QVector<Reference<Student>> students = mailRecipients();
    if (students.isEmpty()) {
        InfoBox("沒有資料.", this);
        return;
    }
    TMailSendForm form(this, students);
    ShowModal(&form);
}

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

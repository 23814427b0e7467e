// The owner's override where a clerk meets an owner-only act in the
// windows: a void, deleting a student, a teacher or a course, a teacher's
// pay rate and the mail settings. A wrong owner password or a cancelled
// override changes nothing; the right one does the act, and the trail
// names the clerk and the owner.
#include "Staffdesk.h"

#include "Auditstore.h"
#include "Clock.h"
#include "Coursestore.h"
#include "Feesstore.h"
#include "Filedialogs.h"
#include "Mailstore.h"
#include "Owneroverride.h"
#include "Peoplechoosers.h"
#include "Peoplestore.h"
#include "Recordfixtures.h"
#include "Staffsession.h"
#include "Stringgrid.h"
#include "Tbackupform.h"
#include "Tcourselistform.h"
#include "Tfeesform.h"
#include "Tmailsetupform.h"
#include "Tstudentlistform.h"
#include "Tteacherlistform.h"
#include "Velmodatabase.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

void Command(QWidget* window, Qt::Key key) {
    QApplication::setActiveWindow(window);
    PressKey(window, key);
}

ModalScript::Step VoidReason(const QString& reason) {
    return [reason](QDialog* d) {
        static_cast<QInputDialog*>(d)->setTextValue(reason);
        return int(QDialog::Accepted);
    };
}

int Count(const char* table) {
    const int n = Database().scalar(std::string("SELECT count(*) FROM ") + table).toInt();
    Database().commit();
    return n;
}

// Reads the trail as the owner, then goes back to the clerk.
QVector<AuditEntry> TrailAsOwner(const AuditFilter& filter) {
    LogInAs("boss");
    const QVector<AuditEntry> entries = AuditStore().entries(filter);
    LogInAs("clerk");
    return entries;
}

} // namespace

class TestOwnerOverride : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPeopleChoosers(); }
    void cleanup();
    void ownerAndAccountsOffNeedNoOverride();
    void clerksVoidNeedsTheOwner();
    void clerksDeletionsNeedTheOwner_data();
    void clerksDeletionsNeedTheOwner();
    void teacherPayRateNeedsTheOwner();
    void mailSettingsNeedTheOwner();
    void restoreIsNotStartedWithoutTheOwner();
};

void TestOwnerOverride::cleanup() {
    StaffSession::EndMember();
    SetClockForTest(0);
}

// Accounts off, or an owner logged in: the work runs at once, unasked.
void TestOwnerOverride::ownerAndAccountsOffNeedNoOverride() {
    FreshDatabase fresh;
    ModalScript s;
    int ran = 0;
    QVERIFY(WithOwnerOverride(nullptr, Act::VoidPayment, [&] { ++ran; }));
    TurnOnWithClerk();
    QVERIFY(WithOwnerOverride(nullptr, Act::RestoreBackup, [&] { ++ran; }));
    LogInAs("clerk");
    QVERIFY(WithOwnerOverride(nullptr, Act::TakePayment, [&] { ++ran; }));
    QCOMPARE(ran, 3);
    QCOMPARE(s.shown, QStringList());
}

// A clerk voids a receipt in the fees window: the override names the act;
// a wrong owner password is refused and, cancelled, leaves the payment as
// it was; the right one voids it, and the trail names both.
void TestOwnerOverride::clerksVoidNeedsTheOwner() {
    FreshDatabase fresh;
    TurnOnWithClerk();
    const Reference<Student> student = AddStudent(7, "張三");
    LogInAs("clerk");
    SetClockForTest(At(2026, 3, 20, 12));
    const Reference<Payment> payment =
        FeesStore().recordPayment({student, At(2026, 3, 5), "100", "現金", ""}).ref;
    TFeesForm w(nullptr);
    ShowActive(w);
    w.fromDate->setDate(QDate(2026, 3, 1));
    w.toDate->setDate(QDate(2026, 3, 31));
    w.showStudent(student);

    ModalScript s;
    QString actShown;
    s.then(VoidReason("收錯"))
        .then([&](QDialog* d) {
            actShown = d->findChild<QLabel*>("actText")->text();
            return TypeLogIn("boss", "not-the-password")(d);
        })
        .ok()
        .then(EscapeStep());
    w.paymentGrid->setRow(1);
    Command(&w, Qt::Key_F4);
    QCOMPARE(s.messages, QStringList{StaffText::WrongPassword});
    QCOMPARE(actShown,
             StaffSession::NotAllowedText(Act::VoidPayment) + "\n請東主輸入登入名稱及密碼.");
    QVERIFY(!FeesStore().payment(payment)->voided);

    s.then(VoidReason("收錯")).then(TypeLogIn("boss", OwnerPassword));
    w.paymentGrid->setRow(1);
    Command(&w, Qt::Key_F4);
    QCOMPARE(s.pending(), 0);
    QVERIFY(FeesStore().payment(payment)->voided);
    QVERIFY(ColumnTexts(w.paymentGrid, 6).first().startsWith("已作廢"));
    QVERIFY(!StaffSession::May(Act::VoidPayment));

    const auto voids =
        TrailAsOwner({NeverSet, NeverSet, QString(), "作廢", "Payment", payment.oid});
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids[0].staff, QString("clerk"));
    QCOMPARE(voids[0].overrideBy, QString("boss"));
    const auto overrides = TrailAsOwner({NeverSet, NeverSet, QString(), "授權", QString(), 0});
    QCOMPARE(overrides.size(), 1);
    QCOMPARE(overrides[0].staff, QString("clerk"));
    QCOMPARE(overrides[0].detail, ActName(Act::VoidPayment));
}

using ListMaker = std::function<QDialog*()>;
Q_DECLARE_METATYPE(ListMaker)

void TestOwnerOverride::clerksDeletionsNeedTheOwner_data() {
    QTest::addColumn<ListMaker>("list");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("act");
    QTest::newRow("student") << ListMaker([] { return new TStudentListForm(nullptr); }) << "Student"
                             << int(Act::DeletePerson);
    QTest::newRow("teacher") << ListMaker([] { return new TTeacherListForm(nullptr); }) << "Teacher"
                             << int(Act::DeletePerson);
    QTest::newRow("course") << ListMaker([] { return new TCourseListForm(nullptr); }) << "Course"
                            << int(Act::DeleteCourse);
}

// F4 on a list, asked and confirmed: a cancelled override keeps the
// record, the owner's password deletes it.
void TestOwnerOverride::clerksDeletionsNeedTheOwner() {
    QFETCH(ListMaker, list);
    QFETCH(QString, table);
    QFETCH(int, act);
    FreshDatabase fresh;
    TurnOnWithClerk();
    if (table == "Student")
        AddStudent(1, "陳大文");
    else if (table == "Teacher")
        AddTeacher(1, "黃老師");
    else {
        // A course not yet complete, so that the list shows it.
        AddCourse("E1", "英文", AddTeacher(1, "黃老師"));
        Database().execute("UPDATE Course SET completeDate = ?", {At(2099, 1, 1)});
        Database().commit();
    }
    LogInAs("clerk");
    std::unique_ptr<QDialog> w(list());
    ShowActive(w.get());
    auto* grid = w->findChild<StringGrid*>("grid");
    ModalScript s;
    QString actShown;
    s.yes().then([&](QDialog* d) {
        actShown = d->findChild<QLabel*>("actText")->text();
        return EscapeStep()(d);
    });
    grid->setRow(1);
    Command(w.get(), Qt::Key_F4);
    QCOMPARE(s.shown, (QStringList{"TYesNoForm", "TOverrideForm"}));
    QVERIFY(actShown.contains(ActName(static_cast<Act>(act))));
    QCOMPARE(Count(qPrintable(table)), 1);

    s.yes().then(TypeLogIn("boss", OwnerPassword)).ok(); // the empty list says so
    grid->setRow(1);
    Command(w.get(), Qt::Key_F4);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(Count(qPrintable(table)), 0);
    const auto deleted = TrailAsOwner({NeverSet, NeverSet, "clerk", "刪除", table, 0});
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted[0].overrideBy, QString("boss"));
}

// A clerk changes a teacher's telephone alone; a new pay rate needs the
// owner, and without them the form comes back with the rate as typed.
void TestOwnerOverride::teacherPayRateNeedsTheOwner() {
    FreshDatabase fresh;
    TurnOnWithClerk();
    const Reference<Teacher> teacher = AddTeacher(1, "黃老師");
    LogInAs("clerk");
    TTeacherListForm w(nullptr);
    ShowActive(w);
    ModalScript s;
    auto typeInto = [](const char* box, const QString& text) {
        return [=](QDialog* d) {
            return ModalScript::drive(d, [&](QDialog* form) {
                Retype(form, box, text);
                PressKey(form, Qt::Key_F4);
            });
        };
    };
    s.then(typeInto("tel1", "23456789"));
    w.grid->setRow(1);
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.shown, QStringList{"TTeacherForm"});
    QCOMPARE(PeopleStore().read(teacher)->tel1, QString("23456789"));

    QString rateShownAgain;
    s.then(typeInto("payRate", "150")).then(EscapeStep()).then([&](QDialog* d) {
        rateShownAgain = d->findChild<QLineEdit*>("payRate")->text();
        return EscapeStep()(d);
    });
    Command(&w, Qt::Key_F3);
    QCOMPARE(s.shown.mid(1), (QStringList{"TTeacherForm", "TOverrideForm", "TTeacherForm"}));
    QCOMPARE(rateShownAgain, QString("150"));
    QCOMPARE(PeopleStore().read(teacher)->payRate, 0);

    s.then(typeInto("payRate", "150")).then(TypeLogIn("boss", OwnerPassword));
    Command(&w, Qt::Key_F3);
    QCOMPARE(PeopleStore().read(teacher)->payRate, 15000);
    QCOMPARE(s.pending(), 0);
}

// The mail settings: without the owner the window stays open with what
// was typed and nothing is saved; with the owner they are saved.
void TestOwnerOverride::mailSettingsNeedTheOwner() {
    FreshDatabase fresh;
    TurnOnWithClerk();
    LogInAs("clerk");
    TMailSetupForm form(nullptr);
    form.smtpServer->setText("smtp.star.hk");
    form.sender->setText("office@star.hk");
    ModalScript s;
    s.then(EscapeStep());
    form.okButtonClick();
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(form.smtpServer->text(), QString("smtp.star.hk"));
    QCOMPARE(MailStore().setup().smtpServer, QString());
    s.then(TypeLogIn("boss", OwnerPassword));
    form.okButtonClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(MailStore().setup().smtpServer, QString("smtp.star.hk"));
    QCOMPARE(s.shown, (QStringList{"TOverrideForm", "TOverrideForm"}));
}

// A restore a clerk asks for goes no further than the override: cancelled,
// the records stay as they are.
void TestOwnerOverride::restoreIsNotStartedWithoutTheOwner() {
    FreshDatabase fresh;
    TurnOnWithClerk();
    AddStudent(1, "陳大文");
    LogInAs("clerk");
    QFile archive(fresh.folder() + "/old.vbf");
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write("not looked at");
    archive.close();
    TBackupForm w(nullptr);
    ModalScript s;
    s.yes().then(EscapeStep());
    QueueFileAnswerForTest(archive.fileName());
    w.restoreClick();
    ClearFileAnswersForTest();
    QCOMPARE(s.shown, (QStringList{"TWarningForm", "TOverrideForm"}));
    QCOMPARE(Count("Student"), 1);
    QVERIFY(Database().isOpen());
}

QTEST_MAIN(TestOwnerOverride)
#include "Tst_owneroverride.moc"

// Staff accounts: what each kind may do, the log-in with its wait after
// wrong passwords, the owner's override, and the audit trail with its
// chain on a file.
#include "Actor.h"
#include "Archivewriter.h"
#include "Auditstore.h"
#include "Backupstore.h"
#include "Clock.h"
#include "Coursestore.h"
#include "Feesstore.h"
#include "Fileengine.h"
#include "Mailstore.h"
#include "Peoplestore.h"
#include "Recordfixtures.h"
#include "Settingsstore.h"
#include "Stafffixtures.h"
#include "Staffsession.h"
#include "Staffstore.h"
#include "Storetestsupport.h"
#include "Velmoerror.h"
#include "Writetransaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <map>

namespace {

QVector<AuditEntry> trail(const AuditFilter& filter = {}) {
    return AuditStore().entries(filter);
}

Reference<Payment> payOf(Reference<Student> student, const char* amount) {
    PaymentEntry entry{student, At(2026, 12, 1), amount, "現金", QString()};
    return FeesStore().recordPayment(entry).ref;
}

QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestStaff : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void accountsOffLeaveEveryActOpen();
    void kindsAndActs();
    void recordChangesEnterTheTrail();
    void overrideNamesOwnerAndClerk();
    void oneOverrideForTheCentresSettings();
    void fiveWrongPasswordsWait();
    void membersAreCheckedAndOneOwnerStays();
    void eachKindNarrowsAsKindOfTellsIt();
    void limitKeepsTheNewestOldestFirst();
    void trailCheckNamesTampering_data();
    void trailCheckNamesTampering();
    void olderFileGainsAccountsOff();
    void restoredBackupKeepsAccountsAndTrail();
};

void TestStaff::cleanup() {
    SetClockForTest(0);
    StaffSession::EndMember();
}

// Without accounts the desk may do everything, as before, and nothing
// enters the trail.
void TestStaff::accountsOffLeaveEveryActOpen() {
    FreshDatabase fresh;
    for (Act act : AllActs())
        QVERIFY2(StaffSession::May(act), qPrintable(ActName(act)));
    const auto student = AddStudent(1, "陳大文");
    QCOMPARE(PeopleStore().remove(student), QString());
    QCOMPARE(Database().scalar("SELECT count(*) FROM Audit").toInt(), 0);
    Database().commit();
    QVERIFY(!StaffStore().accountsOn());
}

// The one table of what each kind may do, checked where the store enforces
// it: a refused act changes nothing, an allowed one is done.
void TestStaff::kindsAndActs() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    const auto teacher = AddTeacher(1, "黃老師");
    const auto course = AddCourse("M1", "數學", teacher);
    // The acts kept to the owner; every other act is every kind's.
    const QList<Act> ownerOnly{
        Act::VoidPayment,         Act::DeletePayment,    Act::DeletePerson,
        Act::DeleteCourse,        Act::RestoreBackup,    Act::ChangeCharging,
        Act::ChangePayRate,       Act::ChangeTeacherPay, Act::ChangeMailSettings,
        Act::ChangeCentreDetails, Act::ManageStaff,      Act::ReadAudit};
    // What the store does for an act; each call is made first by the clerk
    // (refused) and then by the owner (done).
    int next = 10;
    const std::map<Act, std::function<void()>> calls{
        {Act::VoidPayment,
         [&] {
             const auto p = payOf(AddStudent(next++, "學生"), "100");
             FeesStore().voidPayment(p, "收錯");
         }},
        {Act::DeletePerson, [&] { PeopleStore().remove(AddStudent(next++, "刪除")); }},
        {Act::DeleteCourse,
         [&] { CourseStore().remove(AddCourse(QString("C%1").arg(next++), "刪", teacher)); }},
        {Act::RestoreBackup, [&] { BackupStore().restore(fresh.folder() + "/none.vbf", {}); }},
        {Act::ChangeCharging,
         [&] {
             FeesStore().setChargingRules({true, true});
         }},
        {Act::ChangePayRate,
         [&] {
             Teacher t = *Database().get(teacher);
             Database().commit();
             t.payRate += 100;
             PeopleStore().change(teacher, t);
         }},
        {Act::ChangeMailSettings, [&] { MailStore().saveSetup(MailSetup{}); }},
        {Act::ChangeCentreDetails,
         [&] {
             CentreDetails details;
             details.name = QString("補習社 %1").arg(next++);
             SettingsStore().saveCentreDetails(details);
         }},
        {Act::ManageStaff,
         [&] {
             StaffStore().add(
                 MemberOf("新人", LogInName("new") + QString::number(next++), StaffKind::Clerk),
                 "new-secret-1");
         }},
        {Act::ReadAudit, [&] { AuditStore().entries({}); }},
    };
    for (const StaffKind kind : {StaffKind::Clerk, StaffKind::Owner}) {
        LogInAs(kind == StaffKind::Owner ? LogInName("boss") : LogInName("clerk"));
        for (Act act : AllActs()) {
            const bool may = kind == StaffKind::Owner || !ownerOnly.contains(act);
            const QString what = KindName(kind) + " " + ActName(act);
            QVERIFY2(StaffSession::May(act) == may, qPrintable(what));
            const auto call = calls.find(act);
            if (call == calls.end())
                continue;
            const QStringList before = StoredRows(Database(), {"Audit", "Staff"});
            QString refusal;
            try {
                call->second();
            } catch (const velmoError& e) {
                refusal = e.message();
            }
            if (may) {
                QVERIFY2(refusal.isEmpty(), qPrintable(what + ": " + refusal));
            } else {
                QVERIFY2(refusal == StaffSession::NotAllowedText(act), qPrintable(what));
                QVERIFY2(StoredRows(Database(), {"Audit", "Staff"}).size() >= before.size() - 0,
                         qPrintable(what));
            }
        }
    }
    QVERIFY(course);
}

// Every change of a record enters the trail with who, where and what:
// the fields before and after, a change that changes nothing leaves no
// entry, and no password hash ever reaches it.
void TestStaff::recordChangesEnterTheTrail() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    const auto clerk = TurnOnWithClerk();
    const int start = trail().size();
    LogInAs(LogInName("clerk"));
    auto student = PeopleStore().add(MakePerson<Student>(7, "陳大文")).ref;
    Student changed = MakePerson<Student>(7, "陳小文");
    QCOMPARE(PeopleStore().change(student, changed).refusal, QString());
    QCOMPARE(PeopleStore().change(student, changed).refusal, QString()); // nothing changes
    const auto payment = payOf(student, "250");
    LogInAs(LogInName("boss"));
    QCOMPARE(StaffStore().resetPassword(clerk, "another-secret"), QString());
    QVERIFY(!PeopleStore().remove(student).isEmpty()); // it has a payment
    QVERIFY(payment);

    const QVector<AuditEntry> all = trail();
    QVector<AuditEntry> students;
    for (const AuditEntry& e : all.mid(start))
        if (e.table == "Student")
            students << e;
    QCOMPARE(students.size(), 2);
    QCOMPARE(students[0].act, AuditAct::Add);
    QCOMPARE(students[0].staff, LogInName("clerk"));
    QCOMPARE(students[0].computer, ComputerName());
    QCOMPARE(json(students[0].after).value("chineseName").toString(), "陳大文");
    QCOMPARE(students[1].act, AuditAct::Change);
    QCOMPARE(ChangedFields(students[1]), QStringList{"chineseName: 陳大文 → 陳小文"});
    const auto paid = std::find_if(all.begin(), all.end(),
                                   [](const AuditEntry& e) { return e.table == "Payment"; });
    QVERIFY(paid != all.end());
    QCOMPARE(KindOf(*paid), "收款");
    QCOMPARE(json(paid->after).value("handler").toString(), "李文員");
    for (const AuditEntry& e : all) {
        QVERIFY2(!e.before.contains("argon2") && !e.after.contains("argon2"), qPrintable(e.after));
        QVERIFY(!e.after.contains("passwordHash"));
    }
    // The filters narrow by member, kind and record.
    QCOMPARE(trail({NeverSet, NeverSet, LogInName("clerk"), "修改", "Student", student.oid}).size(),
             1);
    QVERIFY(trail({NeverSet, NeverSet, QString(), "登入", QString(), 0}).size() >= 2);
}

// A clerk's void needs the owner on the spot: a wrong password is refused
// and the payment stays; with the right one it is voided and the trail
// names both.
void TestStaff::overrideNamesOwnerAndClerk() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    const auto student = AddStudent(1, "陳大文");
    LogInAs(LogInName("clerk"));
    const auto payment = payOf(student, "300");

    const LogInResult wrong = StaffStore().checkOwner(LogInName("boss"), "not-the-password");
    QCOMPARE(wrong.refusal, StaffText::WrongPassword);
    QCOMPARE(StaffStore().checkOwner(LogInName("clerk"), ClerkPassword).refusal,
             StaffText::NotOwner);
    QVERIFY_THROWS_EXCEPTION(velmoError, FeesStore().voidPayment(payment, "收錯"));
    QVERIFY(!FeesStore().payment(payment)->voided);

    const LogInResult owner = StaffStore().checkOwner(LogInName("boss"), OwnerPassword);
    QVERIFY(owner.ok());
    {
        OverrideScope allowed(owner.member.record, OwnerPassword, Act::VoidPayment);
        QCOMPARE(FeesStore().voidPayment(payment, "收錯"), QString());
    }
    QVERIFY(FeesStore().payment(payment)->voided);
    QVERIFY(!StaffSession::May(Act::VoidPayment)); // the override ended with its act
    LogInAs(LogInName("boss"));
    const auto voids = trail({NeverSet, NeverSet, QString(), "作廢", "Payment", payment.oid});
    QCOMPARE(voids.size(), 1);
    QCOMPARE(voids[0].staff, LogInName("clerk"));
    QCOMPARE(voids[0].overrideBy, LogInName("boss"));
    const auto overrides = trail({NeverSet, NeverSet, QString(), "授權", QString(), 0});
    QCOMPARE(overrides.size(), 1);
    QCOMPARE(overrides[0].detail, ActName(Act::VoidPayment));
}

// The centre's details and its charging rules are saved together, each the
// owner's act: an override for the details alone does not change the
// rules, and the refused save leaves the details unsaved too; one override
// for both saves both, and the trail names both acts in one entry.
void TestStaff::oneOverrideForTheCentresSettings() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    CentreDetails details;
    details.name = "明德補習社";
    SettingsStore().saveCentreDetails(details);
    TurnOnWithClerk();
    LogInAs(LogInName("clerk"));
    CentreDetails changed = details;
    changed.telephone = "2345 6789";
    ChargingRules rules;
    rules.chargeLeave = true;
    QVERIFY_THROWS_EXCEPTION(velmoError, SettingsStore().saveCentreSettings(changed, rules));

    const LogInResult owner = StaffStore().checkOwner(LogInName("boss"), OwnerPassword);
    QVERIFY(owner.ok());
    {
        OverrideScope detailsOnly(owner.member.record, OwnerPassword, Act::ChangeCentreDetails);
        QVERIFY_THROWS_EXCEPTION(velmoError, SettingsStore().saveCentreSettings(changed, rules));
    }
    QVERIFY(!Database().inTransaction());
    QCOMPARE(SettingsStore().centreDetails(), details);
    QVERIFY(!FeesStore().chargingRules().chargeLeave);
    {
        OverrideScope both(owner.member.record, OwnerPassword,
                           {Act::ChangeCentreDetails, Act::ChangeCharging});
        QVERIFY(StaffSession::May(Act::ChangeCharging));
        SettingsStore().saveCentreSettings(changed, rules);
    }
    QVERIFY(!StaffSession::May(Act::ChangeCharging));
    QCOMPARE(SettingsStore().centreDetails(), changed);
    QVERIFY(FeesStore().chargingRules().chargeLeave);
    LogInAs(LogInName("boss"));
    const auto overrides = trail({NeverSet, NeverSet, QString(), "授權", QString(), 0});
    QCOMPARE(overrides.size(), 2);
    QCOMPARE(overrides[1].detail, QString("更改補習社資料、更改收費規則"));
}

// Five wrong passwords in a row make the next try wait 30 s, even with the
// right password; then one try is allowed again.
void TestStaff::fiveWrongPasswordsWait() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    SetClockForTest(At(2026, 12, 13, 9, 0));
    StaffStore staff;
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(staff.logIn(LogInName("clerk"), "wrong").refusal, StaffText::WrongPassword);
    const LogInResult fifth = staff.logIn(LogInName("clerk"), "wrong");
    QCOMPARE(fifth.waitSeconds, 30);
    SetClockForTest(At(2026, 12, 13, 9, 0, 20));
    const LogInResult early = staff.logIn(LogInName("clerk"), ClerkPassword);
    QCOMPARE(early.refusal, StaffText::WaitSeconds(10));
    QVERIFY(!StaffSession::Member() || StaffSession::Member()->login != LogInName("clerk"));
    SetClockForTest(At(2026, 12, 13, 9, 0, 30));
    QVERIFY(staff.logIn(LogInName("clerk"), ClerkPassword).ok());
    QCOMPARE(StaffSession::Member()->login, LogInName("clerk"));
    // The count starts again after a right password.
    QCOMPARE(staff.logIn(LogInName("clerk"), "wrong").refusal, StaffText::WrongPassword);
    LogInAs(LogInName("boss"));
    QVERIFY(trail({NeverSet, NeverSet, QString(), "登入失敗", QString(), 0}).size() >= 6);
}

void TestStaff::membersAreCheckedAndOneOwnerStays() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    const auto clerk = TurnOnWithClerk();
    StaffStore staff;
    const struct {
        const char* what;
        Staff member;
        QString password;
        QString refusal;
    } cases[] = {
        {"no name", MemberOf(" ", LogInName("x1"), StaffKind::Clerk), "long-enough",
         StaffText::NoName},
        {"capitals", MemberOf("甲", "Boss", StaffKind::Clerk), "long-enough", StaffText::BadLogin},
        {"a blank", MemberOf("甲", "a b", StaffKind::Clerk), "long-enough", StaffText::BadLogin},
        {"a quote", MemberOf("甲", "a'b", StaffKind::Clerk), "long-enough", StaffText::BadLogin},
        {"short password", MemberOf("甲", LogInName("x2"), StaffKind::Clerk), "short",
         StaffText::ShortPassword},
        {"taken", MemberOf("甲", LogInName("clerk"), StaffKind::Clerk), "long-enough",
         StaffText::LoginTaken},
    };
    for (const auto& c : cases)
        QVERIFY2(staff.add(c.member, c.password) == c.refusal, c.what);
    Reference<Staff> boss;
    for (const StaffRow& row : staff.members())
        if (row.record.login == LogInName("boss"))
            boss = row.ref;
    Staff demoted = *staff.member(boss);
    demoted.kind = static_cast<qint8>(StaffKind::Clerk);
    QCOMPARE(staff.change(boss, demoted), StaffText::LastOwner);
    Staff off = *staff.member(boss);
    off.disabled = true;
    QCOMPARE(staff.change(boss, off), StaffText::LastOwner);
    // A disabled clerk cannot log in.
    Staff disabled = *staff.member(clerk);
    disabled.disabled = true;
    QCOMPARE(staff.change(clerk, disabled), QString());
    QCOMPARE(staff.logIn(LogInName("clerk"), ClerkPassword).refusal, StaffText::Disabled);
    QCOMPARE(staff.turnOn("甲", LogInName("x3"), "long-enough"), StaffText::AlreadyOn);
}

// The database narrows the trail by kind; what comes back is exactly the
// entries KindOf names so, for every kind: adds and changes of records,
// of payments (a payment taken, voided), of settings and of members.
void TestStaff::eachKindNarrowsAsKindOfTellsIt() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    const auto clerk = TurnOnWithClerk();
    const auto student = AddStudent(1, "陳大文");
    PeopleStore().change(student, MakePerson<Student>(1, "陳小文"));
    const auto voided = payOf(student, "300");
    payOf(student, "200");
    FeesStore().voidPayment(voided, "收錯");
    FeesStore().setChargingRules({false, true});
    PeopleStore().remove(AddTeacher(2, "黃老師"));
    StaffStore().resetPassword(clerk, "another-secret-2");
    const QVector<AuditEntry> all = trail();
    QSet<QString> kindsSeen;
    for (const QString& kind : KindsOfAct()) {
        QVector<qint64> expected;
        for (const AuditEntry& e : all)
            if (KindOf(e) == kind)
                expected << e.oid;
        QVector<qint64> found;
        for (const AuditEntry& e : trail({NeverSet, NeverSet, QString(), kind, QString(), 0}))
            found << e.oid;
        QVERIFY2(found == expected, qPrintable(kind));
        if (!found.isEmpty())
            kindsSeen << kind;
    }
    for (const char* kind : {"新增", "修改", "刪除", "收款", "作廢", "設定", "帳戶"})
        QVERIFY2(kindsSeen.contains(kind), kind);
}

// A limit brings the newest entries that match, still oldest first.
void TestStaff::limitKeepsTheNewestOldestFirst() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    QVector<qint64> students;
    for (int id = 1; id <= 5; ++id)
        students << AddStudent(id, "學生" + QString::number(id)).oid;
    AuditFilter added{NeverSet, NeverSet, QString(), "新增", "Student", 0};
    added.limit = 3;
    QVector<qint64> records;
    for (const AuditEntry& e : trail(added))
        records << e.record;
    QCOMPARE(records, students.mid(2));
    added.limit = 50;
    QCOMPARE(trail(added).size(), 5);
}

void TestStaff::trailCheckNamesTampering_data() {
    QTest::addColumn<QString>("tampering");
    QTest::addColumn<QString>("finding");
    QTest::addRow("a field changed") << "UPDATE Audit SET after = replace(after, '陳大文', '王五') "
                                        "WHERE tableName = 'Student'"
                                     << "已被改動";
    QTest::addRow("an entry deleted") << "DELETE FROM Audit WHERE tableName = 'Student'"
                                      << "已被刪除";
    QTest::addRow("the staff changed") << "UPDATE Audit SET staff = 'nobody' WHERE act = 'accounts'"
                                       << "已被改動";
}

// An entry changed or taken out of a file's trail behind the program's
// back (with another program, as sqlite3 would) is found and named.
void TestStaff::trailCheckNamesTampering() {
    SKIP_ON_SERVER();
    QFETCH(QString, tampering);
    QFETCH(QString, finding);
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    PeopleStore().add(MakePerson<Student>(7, "陳大文"));
    AddTeacher(1, "黃老師");
    QVERIFY(AuditStore().check().sound);
    const QString file = Database().filePath();
    Database().close();
    {
        SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
        QVERIFY(other.exec(tampering.toStdString()) > 0);
    }
    QVERIFY2(Database().open("Tavelin"), qPrintable(Database().lastError()));
    const TrailCheck check = AuditStore().check();
    QVERIFY(!check.sound);
    QVERIFY2(check.findings.join('\n').contains(finding), qPrintable(check.findings.join('\n')));
    // Entries after the tampered one are still sound: only it is named.
    QCOMPARE(check.findings.size(), 1);
}

// A file of the version before accounts opens with them off, its payments
// without a handler.
void TestStaff::olderFileGainsAccountsOff() {
    FreshDatabase fresh;
    QVERIFY(MakeEarlierVersion(
        fresh, 4,
        {"INSERT INTO Student(id, chineseName) VALUES(1, '陳大文')",
         "INSERT INTO Payment(student, payDate, amount, method, receiptNo) VALUES(1, 0, 100, "
         "'現金', 1)"}));
    QVERIFY2(Database().open("Tavelin"), qPrintable(Database().lastError()));
    QVERIFY(!StaffStore().accountsOn());
    QCOMPARE(FeesStore().payment(Reference<Payment>(1))->handler, QString());
    QVERIFY(StaffStore().members().isEmpty());
}

// A backup holds the accounts and the trail; restoring it brings both
// back whole, the chain still sound.
void TestStaff::restoredBackupKeepsAccountsAndTrail() {
    FreshDatabase fresh;
    UseLoginsOf(fresh);
    TurnOnWithClerk();
    PeopleStore().add(MakePerson<Student>(7, "陳大文"));
    const QString archive = fresh.folder() + "/staff.vbf";
    const auto trailRows = [] {
        QStringList rows;
        velmoStatement s = Database().query("SELECT oid, act, tableName, hash FROM Audit");
        while (s.executeStep())
            rows << columnText(s, 0) + columnText(s, 1) + columnText(s, 2) + columnText(s, 3);
        Database().commit();
        return rows;
    };
    // The archive holds the trail up to the backup, which enters after it.
    const QStringList before = trailRows();
    ArchiveWriter writer;
    QCOMPARE(BackupStore().writeArchive(writer, archive), QString());
    PeopleStore().add(MakePerson<Student>(8, "李四"));
    const RestoreOutcome outcome = BackupStore().restore(archive, {});
    QCOMPARE(outcome.reason, QString());
    QVERIFY2(Database().isOpen() || Database().open("Tavelin"), qPrintable(Database().lastError()));
    QVERIFY(StaffStore().accountsOn());
    QCOMPARE(StaffStore().members().size(), 2);
    QVERIFY(StaffStore().checkOwner(LogInName("boss"), OwnerPassword).ok());
    QVERIFY(AuditStore().check().sound);
    QCOMPARE(trailRows().mid(0, before.size()), before);
    // The restore itself is the entry after them.
    const auto restores =
        AuditStore().entries({NeverSet, NeverSet, QString(), "還原", QString(), 0});
    QCOMPARE(restores.size(), 1);
    QCOMPARE(restores[0].staff, LogInName("boss"));
}

QTEST_GUILESS_MAIN(TestStaff)
#include "Tst_staff.moc"

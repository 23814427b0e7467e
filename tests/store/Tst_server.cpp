// Several desks on one server: the rules two desks could break at the same
// moment hold by the server's own constraints and locks, the schema is
// made once, faults of the server name it, the daily backup is made by one
// desk, and the records go from a file to a server and back unchanged.
// These run only when the tests run on a server (VELMO_TEST_SERVER).
#include "Storetestsupport.h"

#include "Archivewriter.h"
#include "Backupstore.h"
#include "Changewatch.h"
#include "Coursestore.h"
#include "Demodata.h"
#include "Feesstore.h"
#include "Lessonstore.h"
#include "Peoplestore.h"
#include "Reportfigures.h"
#include "Reportfixture.h"
#include "Reportsums.h"
#include "Schema.h"
#include "Serverconnection.h"
#include "Settingsstore.h"
#include "Writetransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

qint64 Count(velmoDatabase& db, const std::string& sql) {
    const qint64 n = db.scalar(sql).toLongLong();
    db.commit();
    return n;
}

// A second desk on the records of the folder.
struct OtherDesk {
    explicit OtherDesk(const QString& folder) {
        db.databaseFolder = folder;
        if (!db.open("Tavelin"))
            qFatal("the second desk cannot open: %s", qPrintable(db.lastError()));
    }
    velmoDatabase db;
};

// Runs `second` on this desk in a thread while the other desk holds its
// transaction open, then commits the other desk's change: the second
// action meets the first one half-way, as two desks at once do.
template <typename F> void WhileOtherHolds(WriteTransaction& held, F second) {
    std::thread t(second);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    held.commit();
    t.join();
}

// A port of 127.0.0.1 on which nothing listens.
quint16 UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs prepare-server.sh in the folder with the password on its standard
// input, as the throwaway server's administrator over its local socket.
int PrepareServer(const QString& folder, const QStringList& arguments, const QString& password,
                  QString* output) {
    QProcess script;
    script.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", qEnvironmentVariable("VELMO_TEST_SERVER_SOCKET"));
    env.insert("PGUSER", "postgres");
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("sh", QStringList{VELMO_PREPARE_SERVER} + arguments);
    script.write((password + "\n").toUtf8());
    script.closeWriteChannel();
    if (!script.waitForFinished(60000))
        return -1;
    *output = QString::fromUtf8(script.readAll());
    return script.exitCode();
}

QString FirstLine(const QString& text) {
    return text.section('\n', 0, 0);
}

} // namespace

class TestSeveralDesks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void schemaIsMadeOnceAndALaterOneRefused();
    void olderServerIsBroughtUpOnce();
    void sameNumberFromTwoDesks_data();
    void sameNumberFromTwoDesks();
    void sameLessonFromTwoDesks();
    void sameAttendanceFromTwoDesks();
    void sameFormsSavedByTwoDesks();
    void otherDesksChangesAreHeard();
    void twoFirstStartsKeepOneName();
    void samePersonRemovedByTwoDesks();
    void deletionAndEnrolmentAtOnce_data();
    void deletionAndEnrolmentAtOnce();
    void enrolmentsOfTwoDesksBothStay();
    void samePaymentFormSavedByTwoDesks();
    void sameReceiptVoidedByTwoDesks();
    void sameStudentTakenOutByTwoDesks();
    void connectionLostInTheMiddleOfWork();
    void connectionLostWhileIdleIsMadeAgain();
    void unreachableServerAndWrongPassword_data();
    void unreachableServerAndWrongPassword();
    void dailyBackupMadeOnceByTheFirstDesk();
    void fileToServerAndBackGivesTheSameRecordsAndReports();
    void fourDesksAtOnce();
    void preparedServerTakesADesk();
};

void TestSeveralDesks::initTestCase() {
    if (!OnTestServer())
        QSKIP("these run on a server (VELMO_TEST_SERVER)");
}

void TestSeveralDesks::schemaIsMadeOnceAndALaterOneRefused() {
    FreshDatabase fresh;
    QCOMPARE(Count(Database(), "SELECT max(version) FROM velmo_version"), qint64(Schema::Version));
    // A second desk finds the schema made and makes nothing again.
    {
        OtherDesk second(fresh.folder());
        QCOMPARE(Count(second.db, "SELECT count(*) FROM velmo_version"), qint64(1));
    }
    Database().execute("UPDATE velmo_version SET version = version + 1");
    Database().commit();
    velmoDatabase later;
    later.databaseFolder = fresh.folder();
    QVERIFY(!later.open("Tavelin"));
    QVERIFY2(later.lastError().contains("較新版本"), qPrintable(later.lastError()));
}

// A server of the version before the mail log: the first desk of the new
// program adds the table and the version, keeping the records; the next
// desk finds nothing to do.
void TestSeveralDesks::olderServerIsBroughtUpOnce() {
    FreshDatabase fresh;
    QVERIFY(
        MakeEarlierVersion(fresh, 2,
                           {"INSERT INTO Student(id, chineseName) VALUES(1, '甲')",
                            "INSERT INTO Student(id, chineseName) VALUES(2, '乙')",
                            "INSERT INTO Teacher(id, chineseName) VALUES(1, '陳大文')",
                            "INSERT INTO Course(code, title, teacher) VALUES('A1', '英文', 1)",
                            "INSERT INTO ClassTake(transDate, course, teacher, hourlyRate, hours) "
                            "VALUES(1772416800, 1, 1, 100, 2)",
                            "INSERT INTO Attendance(status, student, classTake) VALUES(1, 1, 1)"}));
    OtherDesk first(fresh.folder());
    QCOMPARE(Count(first.db, "SELECT max(version) FROM velmo_version"), qint64(Schema::Version));
    QCOMPARE(Count(first.db, "SELECT count(*) FROM MailLog"), qint64(0));
    QCOMPARE(Count(first.db, "SELECT count(*) FROM Student"), qint64(2));
    // The lesson counts its attendance, and goes on counting.
    QCOMPARE(Count(first.db, "SELECT attendances FROM ClassTake"), qint64(1));
    first.db.execute("INSERT INTO Attendance(status, student, classTake) VALUES(0, 2, 1)");
    first.db.commit();
    QCOMPARE(Count(first.db, "SELECT attendances FROM ClassTake"), qint64(2));
    OtherDesk second(fresh.folder());
    QCOMPARE(Count(second.db, "SELECT count(*) FROM velmo_version"), qint64(1));
}

void TestSeveralDesks::sameNumberFromTwoDesks_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("student") << "student";
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("course") << "course";
}

void TestSeveralDesks::sameNumberFromTwoDesks() {
    QFETCH(QString, kind);
    FreshDatabase fresh;
    OtherDesk other(fresh.folder());
    // Each desk checked the number free before the other stored it.
    const auto add = [&](velmoDatabase& db) -> QString {
        if (kind == "course") {
            Course c;
            c.code = "M1";
            return CourseStore(db).add(c).refusal;
        }
        if (kind == "teacher") {
            Teacher t;
            t.id = 7;
            return PeopleStore(db).add(t).refusal;
        }
        Student s;
        s.id = 7;
        return PeopleStore(db).add(s).refusal;
    };
    WriteTransaction held(other.db);
    QCOMPARE(add(other.db), QString());
    QString second;
    WhileOtherHolds(held, [&] { second = add(Database()); });
    QCOMPARE(FirstLine(second),
             kind == "course" ? CourseStore::CodeTaken : PeopleStore::NumberTaken);
    const std::string table = kind == "course"    ? "Course"
                              : kind == "teacher" ? "Teacher"
                                                  : "Student";
    QCOMPARE(Count(Database(), "SELECT count(*) FROM " + table), qint64(1));
    // The refused desk works on.
    QVERIFY(AddStudent(8, "之後"));
    Database().commit();
}

// Two desks remove the same student at once: one removal, and the desk
// that comes second is told the record is gone, not that it removed it.
void TestSeveralDesks::samePersonRemovedByTwoDesks() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(1, "甲");
    Database().commit();
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    QCOMPARE(PeopleStore(other.db).remove(s), QString());
    QString second = "not run";
    WhileOtherHolds(held, [&] { second = PeopleStore().remove(s); });
    QVERIFY2(second.contains("已被另一部電腦刪除"), qPrintable(second));
    QCOMPARE(Count(Database(), "SELECT count(*) FROM Student"), qint64(0));
}

void TestSeveralDesks::sameLessonFromTwoDesks() {
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Course> c = AddCourse("A1", "課", t, {}, At(2026, 9, 1, 16), 1.5f);
    Database().commit();
    OtherDesk other(fresh.folder());
    const QDate day(2026, 10, 5);
    WriteTransaction held(other.db);
    const auto first = LessonStore(other.db).lessonOfDay(c, day);
    QVERIFY(first && first->created);
    std::optional<DayLesson> second;
    WhileOtherHolds(held, [&] { second = LessonStore().lessonOfDay(c, day); });
    QVERIFY(second);
    QVERIFY(!second->created);
    QCOMPARE(second->ref, first->ref);
    QCOMPARE(Count(Database(), "SELECT count(*) FROM ClassTake"), qint64(1));
}

void TestSeveralDesks::sameAttendanceFromTwoDesks() {
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Student> s = AddStudent(7, "陳小文");
    const Reference<Course> c = AddCourse("A1", "課", t, {s}, At(2026, 9, 1, 16), 1.5f);
    Database().commit();
    const Reference<ClassTake> lesson = LessonStore().lessonOfDay(c, QDate(2026, 10, 5))->ref;
    QVERIFY(LessonStore().addEnrolled(lesson).isEmpty());
    const Reference<Attendance> a = LessonStore().attendanceRows(lesson)[0].attendance;
    OtherDesk other(fresh.folder());
    // Both desks show 出席. Desk A marks 缺席 and holds its transaction
    // while desk B marks 請假: B waits for A and is then refused.
    WriteTransaction held(other.db);
    QVERIFY(LessonStore(other.db).setStatus(a, Present, Absent).refusal.isEmpty());
    StatusChange second;
    WhileOtherHolds(held, [&] { second = LessonStore().setStatus(a, Present, OnLeave); });
    QVERIFY(second.found);
    QCOMPARE(second.status, int(Absent));
    QVERIFY2(FirstLine(second.refusal).contains("7 陳小文 的出席狀況改為 缺席"),
             qPrintable(second.refusal));
    QCOMPARE(Count(Database(), "SELECT status FROM Attendance"), qint64(Absent));
    // Shown A's status, B's next choice is stored.
    QVERIFY(LessonStore().setStatus(a, second.status, OnLeave).refusal.isEmpty());
    QCOMPARE(Count(other.db, "SELECT status FROM Attendance"), qint64(OnLeave));
}

void TestSeveralDesks::sameFormsSavedByTwoDesks() {
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Student> s = AddStudent(7, "陳小文");
    const Reference<Course> c = AddCourse("A1", "課", t, {s}, At(2026, 9, 1, 16), 1.5f);
    Database().commit();
    OtherDesk other(fresh.folder());

    // Both desks open the student's form; A saves a new telephone while B
    // saves a remark: B waits for A and is refused, naming the telephone.
    {
        const std::optional<Student> opened = PeopleStore().read(s);
        const std::optional<Student> openedByA = PeopleStore(other.db).read(s);
        Student byA = *openedByA;
        byA.tel1 = "2345 6789";
        Student byB = *opened;
        byB.remark = "B 的備註";
        WriteTransaction heldA(other.db);
        QCOMPARE(PeopleStore(other.db).change(s, byA, openedByA).refusal, QString());
        PersonSaved<Student> savedB;
        WhileOtherHolds(heldA, [&] { savedB = PeopleStore().change(s, byB, opened); });
        QVERIFY2(FirstLine(savedB.refusal).contains("電話1"), qPrintable(savedB.refusal));
        QCOMPARE(PeopleStore().read(s)->tel1, QString("2345 6789"));
        QCOMPARE(PeopleStore().read(s)->remark, QString());
        Database().commit();
    }

    // The course form the same way: A changes the hours, B the title.
    const std::optional<Course> courseOpened = CourseStore().read(c);
    Course courseByA = *courseOpened;
    courseByA.hours = 2;
    Course courseByB = *courseOpened;
    courseByB.title = "B 的課";
    WriteTransaction heldAgain(other.db);
    QCOMPARE(CourseStore(other.db).change(c, courseByA, courseOpened).refusal, QString());
    CourseSaved courseSavedB;
    WhileOtherHolds(heldAgain,
                    [&] { courseSavedB = CourseStore().change(c, courseByB, courseOpened); });
    QVERIFY2(FirstLine(courseSavedB.refusal).contains("時數"), qPrintable(courseSavedB.refusal));
    QCOMPARE(CourseStore().read(c)->hours, 2.0f);
    QCOMPARE(CourseStore().read(c)->title, QString("課"));
    QVERIFY(courseSavedB.current);
    Database().commit();
}

Student Named(qint32 id, const QString& name) {
    Student s;
    s.id = id;
    s.chineseName = name;
    return s;
}

// Whether the watch hears a change within two seconds.
bool Hears(ChangeWatch& watch) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        if (watch.othersChanged())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void TestSeveralDesks::otherDesksChangesAreHeard() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(1, "甲");
    Database().commit();
    const std::unique_ptr<ChangeWatch> watch = Database().watchChanges();
    QVERIFY(watch);
    QVERIFY(!watch->othersChanged());
    OtherDesk other(fresh.folder());

    // Another desk adds, changes and removes: each is heard, once.
    const std::function<void()> changes[] = {
        [&] { QVERIFY(PeopleStore(other.db).add(Named(2, "乙")).refusal.isEmpty()); },
        [&] { QVERIFY(PeopleStore(other.db).change(s, Named(1, "丙")).refusal.isEmpty()); },
        [&] { QCOMPARE(PeopleStore(other.db).remove(s), QString()); },
    };
    for (const auto& change : changes) {
        change();
        QVERIFY(Hears(*watch));
        QVERIFY(!watch->othersChanged());
    }
    // This desk's own changes, and another desk's write guard that changed
    // nothing, are not news.
    QVERIFY(PeopleStore().add(Named(3, "丁")).refusal.isEmpty());
    SettingsStore().backupSettings(); // stores the defaults: this desk's change
    SettingsStore(other.db).backupSettings();
    QVERIFY(!Hears(*watch));
    // Nor is a change of the records of another centre on the same server.
    FreshDatabase elsewhere;
    QVERIFY(PeopleStore().add(Named(9, "戊")).refusal.isEmpty());
    QVERIFY(!Hears(*watch));
}

// Both desks start on an empty server and answer the name question at
// once: the second is given the first one's answer.
void TestSeveralDesks::twoFirstStartsKeepOneName() {
    FreshDatabase fresh;
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    QCOMPARE(SettingsStore(other.db).claimCentreName("甲補習社"), QString("甲補習社"));
    QString second;
    WhileOtherHolds(held, [&] { second = SettingsStore().claimCentreName("乙補習社"); });
    QCOMPARE(second, QString("甲補習社"));
    QCOMPARE(SettingsStore(other.db).centreName(), QString("甲補習社"));
}

void TestSeveralDesks::deletionAndEnrolmentAtOnce_data() {
    QTest::addColumn<bool>("deletionFirst");
    QTest::newRow("deletion first") << true;
    QTest::newRow("enrolment first") << false;
}

void TestSeveralDesks::deletionAndEnrolmentAtOnce() {
    QFETCH(bool, deletionFirst);
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Course> c = AddCourse("A1", "課", t);
    const Reference<Student> s = AddStudent(1, "甲");
    Database().commit();
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    if (deletionFirst)
        QCOMPARE(PeopleStore(other.db).remove(s), QString());
    else
        QCOMPARE(CourseStore(other.db).enrol(c, s).refusal, QString());
    QString refusal;
    WhileOtherHolds(held, [&] {
        try {
            refusal = deletionFirst ? CourseStore().enrol(c, s).refusal : PeopleStore().remove(s);
        } catch (const velmoError& e) {
            refusal = e.message();
        }
    });
    // The second one is refused with a reason; the first one stands.
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(Count(Database(), "SELECT count(*) FROM Student"), qint64(deletionFirst ? 0 : 1));
    QCOMPARE(Count(Database(), "SELECT count(*) FROM Course_students"),
             qint64(deletionFirst ? 0 : 1));
}

void TestSeveralDesks::enrolmentsOfTwoDesksBothStay() {
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Student> a = AddStudent(1, "甲");
    const Reference<Student> b = AddStudent(2, "乙");
    const Reference<Student> first = AddStudent(3, "丙");
    const Reference<Course> c = AddCourse("A1", "課", t, {first});
    Database().commit();
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    QCOMPARE(CourseStore(other.db).enrol(c, b).refusal, QString());
    WhileOtherHolds(held, [&] { QCOMPARE(CourseStore().enrol(c, a).refusal, QString()); });
    // Both stay, in number order, each at one position.
    QList<qint32> numbers;
    for (const auto& e : CourseStore().enrolled(c))
        numbers << e.id;
    QCOMPARE(numbers, QList<qint32>({1, 2, 3}));
}

// Both desks open the payment form of the same student, who has paid
// nothing: A records HK$500 and holds its transaction while B records the
// same fee. B waits for A and is refused, naming A's receipt; one fee is
// taken, and B's second save, made knowingly, is stored.
void TestSeveralDesks::samePaymentFormSavedByTwoDesks() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(7, "陳小文");
    Database().commit();
    OtherDesk other(fresh.folder());
    PaymentEntry typed;
    typed.student = s;
    typed.payDate = At(2026, 10, 5);
    typed.amountText = "500";
    typed.method = "現金";
    const QVector<PaymentRow> seenByA = FeesStore(other.db).payments(s);
    const QVector<PaymentRow> seenByB = FeesStore().payments(s);
    WriteTransaction held(other.db);
    QCOMPARE(FeesStore(other.db).recordPayment(typed, seenByA).refusal, QString());
    RecordedPayment byB;
    WhileOtherHolds(held, [&] { byB = FeesStore().recordPayment(typed, seenByB); });
    QVERIFY2(byB.refusal.contains("收據 000001 HK$500.00"), qPrintable(byB.refusal));
    QCOMPARE(Count(Database(), "SELECT count(*) FROM Payment"), qint64(1));
    QVERIFY(byB.current && byB.current->size() == 1);
    QCOMPARE(FeesStore().recordPayment(typed, *byB.current).receiptNo, qint64(2));
}

void TestSeveralDesks::sameReceiptVoidedByTwoDesks() {
    FreshDatabase fresh;
    const Reference<Student> s = AddStudent(7, "陳小文");
    Database().commit();
    PaymentEntry typed;
    typed.student = s;
    typed.payDate = At(2026, 10, 5);
    typed.amountText = "500";
    typed.method = "現金";
    const Reference<Payment> p = FeesStore().recordPayment(typed).ref;
    const std::optional<Payment> shown = FeesStore().payment(p);
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    QCOMPARE(FeesStore(other.db).voidPayment(p, "A 的原因", shown), QString());
    QString byB;
    WhileOtherHolds(held, [&] { byB = FeesStore().voidPayment(p, "B 的原因", shown); });
    QVERIFY2(byB.contains("另一部電腦已作廢收據 000001 (原因: A 的原因)"), qPrintable(byB));
    QCOMPARE(FeesStore().payment(p)->voidReason, QString("A 的原因"));
    Database().commit();
}

// Both enrolment windows show the student; A takes them out, B then
// tries: B is told there was nothing left to take out, and the other
// student stays.
void TestSeveralDesks::sameStudentTakenOutByTwoDesks() {
    FreshDatabase fresh;
    const Reference<Teacher> t = AddTeacher(1, "師");
    const Reference<Student> a = AddStudent(1, "甲");
    const Reference<Student> b = AddStudent(2, "乙");
    const Reference<Course> c = AddCourse("A1", "課", t, {a, b});
    Database().commit();
    OtherDesk other(fresh.folder());
    WriteTransaction held(other.db);
    QVERIFY(CourseStore(other.db).unenrol(c, a));
    bool byB = true;
    WhileOtherHolds(held, [&] { byB = CourseStore().unenrol(c, a); });
    QVERIFY(!byB);
    QCOMPARE(CourseStore().enrolled(c).size(), 1);
    QCOMPARE(CourseStore().enrolled(c).at(0).ref, b);
    Database().commit();
}

void TestSeveralDesks::connectionLostInTheMiddleOfWork() {
    FreshDatabase fresh;
    const qint64 pid = Count(Database(), "SELECT pg_backend_pid()");
    ServerConnection admin(TestServer().toStdString());
    QVERIFY(admin.open(nullptr));
    try {
        Write(Database(), [&] {
            AddStudent(1, "甲");
            admin.exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
            AddStudent(2, "乙");
        });
        QFAIL("the lost connection went unnoticed");
    } catch (const velmoError& e) {
        QVERIFY2(e.message().contains("連線中斷"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("127.0.0.1"), qPrintable(e.message()));
    }
    // The next action connects again; nothing of the cut-off change stayed.
    QCOMPARE(PeopleStore().add(Student{}).refusal, QString());
    QCOMPARE(Count(Database(), "SELECT count(*) FROM Student"), qint64(1));
}

void TestSeveralDesks::connectionLostWhileIdleIsMadeAgain() {
    FreshDatabase fresh;
    const qint64 pid = Count(Database(), "SELECT pg_backend_pid()");
    ServerConnection admin(TestServer().toStdString());
    QVERIFY(admin.open(nullptr));
    admin.exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Nothing was lost, so the desk simply works on.
    QCOMPARE(PeopleStore().add(Student{}).refusal, QString());
    QCOMPARE(PeopleStore().list<Student>({}).size(), 1);
}

void TestSeveralDesks::unreachableServerAndWrongPassword_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("permissions"); // of the settings file
    QTest::addColumn<QString>("expected");
    const int ownerOnly = int(QFile::ReadOwner | QFile::WriteOwner);
    const quint16 unused = UnusedPort();
    QTest::newRow("nobody listens")
        << QString("host=127.0.0.1 port=%1 dbname=velmo user=desk").arg(unused) << ownerOnly
        << QString("無法連接資料庫伺服器 127.0.0.1:%1").arg(unused);
    QString wrong = TestServer();
    wrong.replace(QRegularExpression("password=\\S+"), "");
    QTest::newRow("wrong password") << wrong + " password=not-the-one" << ownerOnly << "拒絕登入";
    QTest::newRow("empty settings") << "# nothing here" << ownerOnly << "沒有連線資料";
    // A password others may read is never used, however right it is.
    QTest::newRow("readable by others")
        << TestServer() << int(ownerOnly | QFile::ReadGroup | QFile::ReadOther) << "chmod 600";
    QTest::newRow("writable by the group")
        << TestServer() << int(ownerOnly | QFile::WriteGroup) << "chmod 600";
}

void TestSeveralDesks::unreachableServerAndWrongPassword() {
    QFETCH(QString, settings);
    QFETCH(int, permissions);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString file = folder.path() + "/" + ServerSettingsFile;
    QVERIFY(WriteFile(file, settings.toUtf8()));
    QVERIFY(QFile::setPermissions(file, QFile::Permissions(permissions)));
    velmoDatabase desk;
    desk.databaseFolder = folder.path();
    QVERIFY(!desk.open("Tavelin"));
    QVERIFY2(desk.lastError().contains(expected), qPrintable(desk.lastError()));
    QVERIFY(!desk.isOpen());
    // The desk's folder holds no database file of its own.
    QVERIFY(!QFile::exists(folder.path() + "/Tavelin.vel"));
}

void TestSeveralDesks::dailyBackupMadeOnceByTheFirstDesk() {
    FreshDatabase fresh;
    SettingsStore settings;
    BackupRecord r = settings.backupSettings();
    r.everyday = true;
    r.totalBackup = 7;
    r.lastBackupDate = At(2020, 1, 1, 9);
    settings.saveBackupSettings(r);
    OtherDesk other(fresh.folder());
    QStringList first, second;
    std::thread t([&] { first = BackupStore(other.db).startupArchives(); });
    second = BackupStore().startupArchives();
    t.join();
    QCOMPARE(first.size() + second.size(), 1);
    QVERIFY(BackupStore().startupArchives().isEmpty());
}

void TestSeveralDesks::fileToServerAndBackGivesTheSameRecordsAndReports() {
    // The demonstration centre in a file.
    QTemporaryDir fileFolder;
    velmoDatabase file;
    file.databaseFolder = fileFolder.path();
    QVERIFY(file.open("Tavelin"));
    GenerateDemo(file, SmallDemo());
    const QStringList inFile = StoredRows(file);
    ArchiveWriter writer;
    const QString fromFile = fileFolder.path() + "/file.vbf";
    QCOMPARE(BackupStore(file).writeArchive(writer, fromFile), QString());

    // Onto a server, and the same figures there.
    FreshDatabase server;
    QCOMPARE(int(BackupStore().restore(fromFile).kind), int(RestoreOutcome::Restored));
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(StoredRows(Database()), inFile);
    const ReportRange year{At(2025, 1, 1), At(2027, 12, 31, 23, 59, 59)};
    const QStringList fileReports = ReportFigures(file, year);
    QVERIFY(fileReports.size() > 20);
    QCOMPARE(ReportFigures(Database(), year), fileReports);

    // New records on the server take identifiers after the restored ones.
    QVERIFY(AddStudent(9001, "新生"));
    Database().execute("DELETE FROM Student WHERE id = 9001");
    Database().commit();

    // And back into another file.
    const QString fromServer = server.folder() + "/server.vbf";
    ArchiveWriter again;
    QCOMPARE(BackupStore().writeArchive(again, fromServer), QString());
    QTemporaryDir backFolder;
    velmoDatabase back;
    back.databaseFolder = backFolder.path();
    QVERIFY(back.open("Tavelin"));
    QCOMPARE(int(BackupStore(back).restore(fromServer).kind), int(RestoreOutcome::Restored));
    QVERIFY(back.open("Tavelin"));
    QCOMPARE(StoredRows(back), inFile);
}

// prepare-server.sh on the throwaway server's own port: a desk starts on
// the file it writes (0600); a failed run leaves no file; the password is
// in no statement the server logged, even with every statement logged.
void TestSeveralDesks::preparedServerTakesADesk() {
    if (qEnvironmentVariableIsEmpty("VELMO_TEST_SERVER_SOCKET"))
        QSKIP("the server's local socket is not named (scripts/servertest.sh names it)");
    const QString port = QRegularExpression("port=(\\d+)").match(TestServer()).captured(1);
    const QString name = QString("centre%1").arg(QCoreApplication::applicationPid());
    const QString password = "O'Brien \\ 補習 pass";
    ServerConnection admin(TestServer().toStdString());
    QVERIFY(admin.open(nullptr));
    admin.exec("ALTER SYSTEM SET log_statement = 'all'");
    admin.exec("SELECT pg_reload_conf()");
    QTemporaryDir folder;
    QString output;
    const QString settings = folder.path() + "/" + ServerSettingsFile;

    // The administrator's connection uses the port given: a wrong one fails
    // and leaves no settings file, nor its half-written copy.
    QCOMPARE(PrepareServer(folder.path(), {name, name, "127.0.0.1", "1"}, password, &output) == 0,
             false);
    QVERIFY(!QFile::exists(settings));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A password too short is refused before anything is done.
    QVERIFY(PrepareServer(folder.path(), {name, name, "127.0.0.1", port}, "short", &output) != 0);
    QVERIFY(!QFile::exists(settings));

    const int status =
        PrepareServer(folder.path(), {name, name, "127.0.0.1", port}, password, &output);
    admin.exec("ALTER SYSTEM RESET log_statement");
    admin.exec("SELECT pg_reload_conf()");
    QVERIFY2(status == 0, qPrintable(output));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(settings) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(settings) & QFile::ReadOwner);
    QVERIFY(!output.contains(password));

    velmoDatabase desk;
    desk.databaseFolder = folder.path();
    QVERIFY2(desk.open("Tavelin"), qPrintable(desk.lastError()));
    QVERIFY(desk.onServer());
    // A server with TLS on is asked for it, and the desk's records travel
    // encrypted.
    QFile written(settings);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const bool tls = admin.value("SHOW ssl") == std::optional<std::string>("on");
    QCOMPARE(written.readAll().contains("sslmode=require"), tls);
    QCOMPARE(desk.scalar("SELECT count(*) FROM pg_stat_ssl WHERE pid = pg_backend_pid() AND ssl")
                 .toLongLong(),
             qint64(tls ? 1 : 0));
    desk.close();

    QFile log(qEnvironmentVariable("VELMO_TEST_SERVER_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        QSKIP("the server's log cannot be read here");
    const QByteArray logged = log.readAll();
    QVERIFY(logged.contains(("CREATE DATABASE " + name).toUtf8()));
    QVERIFY(!logged.contains("O'Brien") && !logged.contains("O''Brien"));
}

void TestSeveralDesks::fourDesksAtOnce() {
    FreshDatabase fresh;
    AddTeacher(1, "師");
    Database().commit();
    constexpr int desks = 4;
    constexpr int actions = 200;
    QList<QProcess*> running;
    for (int i = 0; i < desks; ++i) {
        auto* p = new QProcess(this);
        p->start(VELMO_SERVERDESK,
                 {fresh.folder(), QString::number(i + 1), QString::number(actions)});
        running << p;
    }
    int added = 0, deleted = 0, payments = 0;
    for (QProcess* p : running) {
        QVERIFY(p->waitForFinished(240000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        QVERIFY2(p->exitCode() == 0, qPrintable(QString::fromUtf8(p->readAllStandardError())));
        const QStringList f = out.section('\n', 0, 0).split(' ');
        QCOMPARE(f.size(), 7);
        added += f[1].toInt();
        deleted += f[2].toInt();
        payments += f[4].toInt();
    }
    velmoDatabase& db = Database();
    // Every stored change counted once, nothing lost or doubled.
    QCOMPARE(Count(db, "SELECT count(*) FROM Student"), qint64(added - deleted));
    QCOMPARE(Count(db, "SELECT count(*) FROM Payment"), qint64(payments));
    QVERIFY(added > 100);
    // Numbers once each; receipts 1..n without a gap.
    QCOMPARE(Count(db, "SELECT count(*) - count(DISTINCT id) FROM Student"), qint64(0));
    QCOMPARE(Count(db, "SELECT count(*) - count(DISTINCT code) FROM Course"), qint64(0));
    QCOMPARE(Count(db, "SELECT COALESCE(max(receiptNo), 0) FROM Payment"), qint64(payments));
    // One lesson a course a day, one attendance a student a lesson.
    QCOMPARE(Count(db, "SELECT count(*) FROM (SELECT course, transDate FROM ClassTake GROUP BY "
                       "course, transDate HAVING count(*) > 1) AS twice"),
             qint64(0));
    QCOMPARE(Count(db, "SELECT count(*) FROM (SELECT classTake, student FROM Attendance GROUP "
                       "BY classTake, student HAVING count(*) > 1) AS twice"),
             qint64(0));
    // Each course's list: positions 0..n-1, each student once.
    QCOMPARE(Count(db, "SELECT count(*) FROM (SELECT course FROM Course_students GROUP BY course "
                       "HAVING max(position) + 1 <> count(*) OR count(DISTINCT student) <> "
                       "count(*)) AS broken"),
             qint64(0));
    // No reference to a record that is gone.
    QCOMPARE(Count(db, "SELECT count(*) FROM Attendance a LEFT JOIN Student s ON s.oid = "
                       "a.student WHERE s.oid IS NULL"),
             qint64(0));
    QCOMPARE(Count(db, "SELECT count(*) FROM Course_students e LEFT JOIN Student s ON s.oid = "
                       "e.student WHERE s.oid IS NULL"),
             qint64(0));
}

QTEST_GUILESS_MAIN(TestSeveralDesks)
#include "Tst_server.moc"

// The numbered layout: every definition is pinned to its version, and a
// file of the previous version opens with every row kept and the new
// tables and columns in place.
#include "Reportfixture.h"
#include "Storetestsupport.h"

#include "Schema.h"
#include "Velmodatabase.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QTest>

namespace {

// The tables and indexes of a version-1 file, as that version wrote them.
const char* const VersionOneLayout[] = {
    "CREATE TABLE Student(oid INTEGER PRIMARY KEY, id INTEGER NOT NULL DEFAULT 0, chineseName "
    "TEXT NOT NULL DEFAULT '', tel1 TEXT NOT NULL DEFAULT '', tel2 TEXT NOT NULL DEFAULT '', tel3 "
    "TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', "
    "remark TEXT NOT NULL DEFAULT '', fax TEXT NOT NULL DEFAULT '', schoolName TEXT NOT NULL "
    "DEFAULT '', parentName TEXT NOT NULL DEFAULT '', parentTel TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE Teacher(oid INTEGER PRIMARY KEY, id INTEGER NOT NULL DEFAULT 0, chineseName "
    "TEXT NOT NULL DEFAULT '', tel1 TEXT NOT NULL DEFAULT '', tel2 TEXT NOT NULL DEFAULT '', tel3 "
    "TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', "
    "remark TEXT NOT NULL DEFAULT '', fax TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE Course(oid INTEGER PRIMARY KEY, code TEXT NOT NULL DEFAULT '', title TEXT NOT "
    "NULL DEFAULT '', startTime INTEGER NOT NULL DEFAULT -1, hours REAL NOT NULL DEFAULT 0, "
    "hourlyRate REAL NOT NULL DEFAULT 0, teacher INTEGER REFERENCES Teacher(oid) ON DELETE "
    "RESTRICT, remark TEXT NOT NULL DEFAULT '', startDate INTEGER NOT NULL DEFAULT -1, "
    "completeDate INTEGER NOT NULL DEFAULT -1)",
    "CREATE TABLE ClassTake(oid INTEGER PRIMARY KEY, transDate INTEGER NOT NULL DEFAULT -1, "
    "course INTEGER REFERENCES Course(oid) ON DELETE RESTRICT, teacher INTEGER REFERENCES "
    "Teacher(oid) ON DELETE RESTRICT, hourlyRate REAL NOT NULL DEFAULT 0, hours REAL NOT NULL "
    "DEFAULT 0)",
    "CREATE TABLE Attendance(oid INTEGER PRIMARY KEY, status INTEGER NOT NULL DEFAULT 0, student "
    "INTEGER REFERENCES Student(oid) ON DELETE RESTRICT, classTake INTEGER REFERENCES "
    "ClassTake(oid) ON DELETE CASCADE)",
    "CREATE TABLE BackupRecord(oid INTEGER PRIMARY KEY, lastBackupDate INTEGER NOT NULL DEFAULT "
    "-1, everytime INTEGER NOT NULL DEFAULT 0, everyday INTEGER NOT NULL DEFAULT 0, lastBackup "
    "INTEGER NOT NULL DEFAULT 0, totalBackup INTEGER NOT NULL DEFAULT 0, path TEXT NOT NULL "
    "DEFAULT '', path2 TEXT NOT NULL DEFAULT '', backupPath INTEGER NOT NULL DEFAULT 0, "
    "backupPath2 INTEGER NOT NULL DEFAULT 0, everyhour INTEGER NOT NULL DEFAULT 0, hour INTEGER "
    "NOT NULL DEFAULT 0, isEveryTime INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE PrintPreviewSetup(oid INTEGER PRIMARY KEY, pageSize INTEGER NOT NULL DEFAULT "
    "0, pageHeight REAL NOT NULL DEFAULT 0, pageWidth REAL NOT NULL DEFAULT 0)",
    "CREATE TABLE Mail(oid INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', subject TEXT NOT "
    "NULL DEFAULT '', greetingHead TEXT NOT NULL DEFAULT '', greetingTail TEXT NOT NULL DEFAULT "
    "'', body TEXT NOT NULL DEFAULT '', html INTEGER NOT NULL DEFAULT 0, attachment TEXT NOT NULL "
    "DEFAULT '')",
    "CREATE TABLE MailSetup(oid INTEGER PRIMARY KEY, smtpServer TEXT NOT NULL DEFAULT '', port "
    "INTEGER NOT NULL DEFAULT 0, username TEXT NOT NULL DEFAULT '', password TEXT NOT NULL "
    "DEFAULT '', sender TEXT NOT NULL DEFAULT '', subject TEXT NOT NULL DEFAULT '', greetingHead "
    "TEXT NOT NULL DEFAULT '', greetingTail TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT "
    "'', html INTEGER NOT NULL DEFAULT 0, delay INTEGER NOT NULL DEFAULT 0, attachment TEXT NOT "
    "NULL DEFAULT '', dns TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE Course_students(course INTEGER NOT NULL REFERENCES Course(oid) ON DELETE "
    "CASCADE, position INTEGER NOT NULL, student INTEGER NOT NULL REFERENCES Student(oid) ON "
    "DELETE RESTRICT, PRIMARY KEY(course, position)) WITHOUT ROWID",
    "CREATE TABLE Setting(name TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX Student_id ON Student(id)",
    "CREATE INDEX Teacher_id ON Teacher(id)",
    "CREATE INDEX Course_code ON Course(code)",
    "CREATE INDEX Course_teacher ON Course(teacher)",
    "CREATE INDEX ClassTake_transDate ON ClassTake(transDate)",
    "CREATE INDEX ClassTake_course ON ClassTake(course, transDate)",
    "CREATE INDEX ClassTake_teacher ON ClassTake(teacher)",
    "CREATE INDEX Attendance_classTake ON Attendance(classTake)",
    "CREATE INDEX Attendance_student_lessons ON Attendance(student, classTake, status)",
    "CREATE INDEX Course_students_student ON Course_students(student)",
};

// One row in every table, with texts that a rebuild could mangle.
const char* const VersionOneRows[] = {
    "INSERT INTO Student VALUES(1, 7, '張三', '2345 6789', '', '', 'a@b.hk', '九龍', '備註', "
    "'', '小學', '張父', '9876 5432')",
    "INSERT INTO Teacher VALUES(1, 1, '陳大文', '', '', '', '', '', '', '')",
    "INSERT INTO Teacher VALUES(2, 2, '李小明', '', '', '', '', '', '第二位', '')",
    "INSERT INTO Course VALUES(1, 'E1', '英文', 0, 1.5, 120.5, 1, '', -1, -1)",
    "INSERT INTO ClassTake VALUES(1, 1772416800, 1, 2, 120.5, 1.5)",
    "INSERT INTO Attendance VALUES(1, 1, 1, 1)",
    "INSERT INTO BackupRecord VALUES(1, -1, 0, 1, 0, 7, '/backup', '', 1, 0, 0, 1, 0)",
    "INSERT INTO PrintPreviewSetup VALUES(1, 1, 297, 210)",
    "INSERT INTO Mail VALUES(1, 'm', 's', '', '', 'b', 0, '')",
    "INSERT INTO MailSetup VALUES(1, 'smtp', 25, '', '', '', '', '', '', '', 0, 0, '', '')",
    "INSERT INTO Course_students VALUES(1, 0, 1)",
    "INSERT INTO Setting VALUES('centreName', '星光補習社')",
};

QStringList columnsOf(const QString& table) {
    QStringList out;
    velmoStatement q = Database().query("SELECT name FROM pragma_table_info(?)", {table});
    while (q.executeStep())
        out << QString::fromStdString(q.getColumn(0).getString());
    return out;
}

// Every row of a table as text, in oid (or key) order.
QStringList rowsOf(const std::string& table, int columns) {
    QStringList out;
    velmoStatement q = Database().query("SELECT * FROM " + table + " ORDER BY 1, 2");
    while (q.executeStep()) {
        QStringList cells;
        for (int i = 0; i < columns; ++i)
            cells << QString::fromStdString(q.getColumn(i).getString());
        out << cells.join('|');
    }
    return out;
}

// The tables of a version-1 file and how many columns that version gave them.
using TableColumns = std::vector<std::pair<std::string, int>>;
const TableColumns VersionOneTables = {
    {"Student", 13},          {"Teacher", 10},   {"Course", 10},
    {"ClassTake", 6},         {"Attendance", 4}, {"BackupRecord", 13},
    {"PrintPreviewSetup", 4}, {"Mail", 8},       {"MailSetup", 14},
    {"Course_students", 3},   {"Setting", 2}};

// Every row of the tables of the closed database file, as "table:cells",
// each table's first columns only.
QStringList everyRowInFile(const TableColumns& tables) {
    QStringList out;
    SQLite::Database file("Tavelin.vel", SQLite::OPEN_READONLY);
    for (const auto& [table, columns] : tables) {
        SQLite::Statement q(file, "SELECT * FROM " + table + " ORDER BY 1, 2");
        while (q.executeStep()) {
            QStringList cells;
            for (int i = 0; i < columns; ++i)
                cells << QString::fromStdString(q.getColumn(i).getString());
            out << QString::fromStdString(table) + ":" + cells.join('|');
        }
    }
    return out;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void fingerprintIsPinnedToTheVersion();
    void versionOneFileKeepsEveryRow();
    void versionTwoFileGainsTheMailLog();
    void lessonsCountTheirAttendancesOnOpening_data();
    void lessonsCountTheirAttendancesOnOpening();
};

// A definition changed without a new version (and its step) fails here.
void TestSchema::fingerprintIsPinnedToTheVersion() {
    const struct {
        int version;
        const char* fingerprint;
    } pinned[] = {{1, "7d1e9f4f6567fcfe"},
                  {2, "8098340bcb35ed7d"},
                  {3, "3a0114a7a18c8453"},
                  {4, "0f35da6553422be3"}};
    const auto* row = std::find_if(std::begin(pinned), std::end(pinned),
                                   [](const auto& p) { return p.version == Schema::Version; });
    QVERIFY2(row != std::end(pinned), "the current version has no pinned fingerprint");
    QCOMPARE(QString::fromStdString(Schema::fingerprint()), QString(row->fingerprint));
}

void TestSchema::versionOneFileKeepsEveryRow() {
    SKIP_ON_SERVER();
    FreshDatabase fresh;
    Database().close();
    QFile::remove("Tavelin.vel");
    QStringList before;
    {
        SQLite::Database old("Tavelin.vel", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const char* sql : VersionOneLayout)
            old.exec(sql);
        for (const char* sql : VersionOneRows)
            old.exec(sql);
        old.exec("PRAGMA user_version = 1");
    }
    const TableColumns tables = VersionOneTables;
    before = everyRowInFile(tables);

    velmoDatabase& db = Database();
    QVERIFY2(db.open("Tavelin"), qPrintable(db.lastError()));
    QCOMPARE(db.scalar("PRAGMA user_version").toInt(), Schema::Version);
    QStringList after;
    for (const auto& [table, columns] : tables)
        for (const QString& row : rowsOf(table, columns))
            after << QString::fromStdString(table) + ":" + row;
    QCOMPARE(after, before);

    // The teachers gained their pay columns in place, set to per hour, 0.
    QCOMPARE(columnsOf("Teacher").mid(10), (QStringList{"payBasis", "payRate"}));
    QCOMPARE(db.scalar("SELECT count(*) FROM Teacher WHERE payBasis = 0 AND payRate = 0").toInt(),
             2);
    const std::optional<Teacher> second = db.get(Reference<Teacher>(2));
    QVERIFY(second);
    QCOMPARE(second->remark, "第二位");
    QCOMPARE(columnsOf("Payment"), (QStringList{"oid", "student", "payDate", "amount", "method",
                                                "receiptNo", "remark", "voided", "voidReason"}));
    // The foreign keys still hold and point at live tables.
    QVERIFY(!db.scalar("PRAGMA foreign_key_check").isValid());
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db.execute("DELETE FROM Teacher WHERE oid = 2"));
    db.rollback();
    db.close();

    // A second opening at the current version writes nothing.
    const QByteArray bytes = [] {
        QFile f("Tavelin.vel");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(db.open("Tavelin"));
    db.close();
    QFile f("Tavelin.vel");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

// A file of the fees version: its rows stay and the mail log is added,
// ready for entries.
void TestSchema::versionTwoFileGainsTheMailLog() {
    SKIP_ON_SERVER();
    FreshDatabase fresh;
    Database().close();
    QFile::remove("Tavelin.vel");
    {
        SQLite::Database old("Tavelin.vel", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const char* sql : VersionOneLayout)
            old.exec(sql);
        for (const char* sql : VersionOneRows)
            old.exec(sql);
        old.exec("ALTER TABLE Teacher ADD COLUMN payBasis INTEGER NOT NULL DEFAULT 0");
        old.exec("ALTER TABLE Teacher ADD COLUMN payRate REAL NOT NULL DEFAULT 0");
        old.exec("CREATE TABLE Payment(oid INTEGER PRIMARY KEY, student INTEGER REFERENCES "
                 "Student(oid) ON DELETE RESTRICT, payDate INTEGER NOT NULL DEFAULT -1, amount "
                 "INTEGER NOT NULL DEFAULT 0, method TEXT NOT NULL DEFAULT '', receiptNo INTEGER "
                 "NOT NULL DEFAULT 0 UNIQUE, remark TEXT NOT NULL DEFAULT '', voided INTEGER NOT "
                 "NULL DEFAULT 0, voidReason TEXT NOT NULL DEFAULT '')");
        old.exec("CREATE INDEX Payment_student ON Payment(student, payDate)");
        old.exec("INSERT INTO Payment VALUES(1, 1, 1772416800, 12050, '現金', 1, '', 0, '')");
        old.exec("PRAGMA user_version = 2");
    }
    TableColumns tables = VersionOneTables;
    tables[1].second = 12; // the teachers' pay columns
    tables.push_back({"Payment", 9});
    const QStringList before = everyRowInFile(tables);
    QVERIFY(before.contains("Payment:1|1|1772416800|12050|現金|1||0|"));
    velmoDatabase& db = Database();
    QVERIFY2(db.open("Tavelin"), qPrintable(db.lastError()));
    QCOMPARE(db.scalar("PRAGMA user_version").toInt(), Schema::Version);
    db.rollback();
    db.close();
    QCOMPARE(everyRowInFile(tables), before);
    QVERIFY2(db.open("Tavelin"), qPrintable(db.lastError()));
    QCOMPARE(columnsOf("MailLog"), (QStringList{"oid", "sentAt", "student", "recipient", "address",
                                                "subject", "sent", "reason"}));
    db.execute("INSERT INTO MailLog(sentAt, student, recipient, address, subject, sent) "
               "VALUES(1772416800, 1, '張三', 'a@b.hk', '通知', 1)");
    // Deleting the student later keeps the entry, without its reference.
    db.execute("DELETE FROM Attendance");
    db.execute("DELETE FROM Course_students");
    db.execute("DELETE FROM Payment");
    db.execute("DELETE FROM Student WHERE oid = 1");
    QVERIFY(!db.scalar("SELECT student FROM MailLog").isValid() ||
            db.scalar("SELECT student FROM MailLog").isNull());
    QCOMPARE(db.scalar("SELECT recipient FROM MailLog").toString(), "張三");
    db.rollback();
}

void TestSchema::lessonsCountTheirAttendancesOnOpening_data() {
    QTest::addColumn<QStringList>("change");
    QTest::newRow("file of the mail version")
        << QStringList{"DROP TRIGGER Attendance_counted", "DROP TRIGGER Attendance_uncounted",
                       "DROP TRIGGER Attendance_moved",
                       "ALTER TABLE ClassTake DROP COLUMN attendances", "PRAGMA user_version = 3"};
    QTest::newRow("counting triggers dropped, counts gone wrong")
        << QStringList{"DROP TRIGGER Attendance_uncounted", "DELETE FROM Attendance WHERE oid = 1",
                       "UPDATE ClassTake SET attendances = 9 WHERE oid = 2"};
}

// A file whose lessons do not keep their counts, or no longer keep them
// right, has every count taken from its attendances when it is opened, and
// keeps them from then on.
void TestSchema::lessonsCountTheirAttendancesOnOpening() {
    SKIP_ON_SERVER();
    QFETCH(QStringList, change);
    FreshDatabase fresh;
    velmoDatabase& db = Database();
    const auto t = AddTeacher(1, "陳大文");
    const auto c = AddCourse("A1", "英文", t);
    const auto s1 = AddStudent(1, "甲");
    const auto s2 = AddStudent(2, "乙");
    const auto l1 = AddLesson(c, t, At(2026, 3, 2, 10), 100, 2);
    const auto l2 = AddLesson(c, t, At(2026, 3, 9, 10), 100, 2);
    AddLesson(c, t, At(2026, 3, 16, 10), 100, 2);
    for (const auto& [lesson, student] : {std::pair{l1, s1}, {l1, s2}, {l2, s1}, {l2, s2}})
        Attend(lesson, student);
    db.commit();
    db.close();
    {
        SQLite::Database file("Tavelin.vel", SQLite::OPEN_READWRITE);
        for (const QString& sql : change)
            file.exec(sql.toStdString());
    }
    QVERIFY2(db.open("Tavelin"), qPrintable(db.lastError()));
    QCOMPARE(db.scalar("PRAGMA user_version").toInt(), Schema::Version);
    const auto counts = [&] {
        QList<int> out;
        velmoStatement q = db.query("SELECT attendances FROM ClassTake ORDER BY oid");
        while (q.executeStep())
            out << q.getColumn(0).getInt();
        return out;
    };
    const QList<int> expected{
        db.scalar("SELECT COUNT(*) FROM Attendance WHERE classTake = ?", {l1.oid}).toInt(),
        db.scalar("SELECT COUNT(*) FROM Attendance WHERE classTake = ?", {l2.oid}).toInt(), 0};
    QCOMPARE(counts(), expected);
    db.execute("DELETE FROM Attendance WHERE classTake = ?", {l2.oid});
    Attend(l1, s1);
    QCOMPARE(counts(), (QList<int>{expected[0] + 1, 0, 0}));
    db.rollback();
}

QTEST_GUILESS_MAIN(TestSchema)
#include "Tst_schema.moc"

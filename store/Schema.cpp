#include "Schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <set>

namespace {

// Field factories: one overload per stored type.
template <typename T> FieldSpec<T> field(const char* name, QString T::*m) {
    return {name, "TEXT NOT NULL DEFAULT ''",
            [m](velmoStatement& s, int i, const T& r) { s.bind(i, (r.*m).toStdString()); },
            [m](velmoStatement& s, int i, T& r) { r.*m = columnText(s, i); }};
}

template <typename T, typename N>
requires std::is_integral_v<N> FieldSpec<T> field(const char* name, N T::*m) {
    return {
        name, "INTEGER NOT NULL DEFAULT 0",
        [m](velmoStatement& s, int i, const T& r) { s.bind(i, static_cast<int64_t>(r.*m)); },
        [m](velmoStatement& s, int i, T& r) { r.*m = static_cast<N>(s.getColumn(i).getInt64()); }};
}

template <typename T> FieldSpec<T> dateField(const char* name, dbDateTime T::*m) {
    auto f = field<T, dbDateTime>(name, m);
    f.definition = "INTEGER NOT NULL DEFAULT -1";
    return f;
}

template <typename T, typename R>
requires std::is_floating_point_v<R> FieldSpec<T> field(const char* name, R T::*m) {
    return {
        name, "REAL NOT NULL DEFAULT 0",
        [m](velmoStatement& s, int i, const T& r) { s.bind(i, static_cast<double>(r.*m)); },
        [m](velmoStatement& s, int i, T& r) { r.*m = static_cast<R>(s.getColumn(i).getDouble()); }};
}

// A reference is stored as the target's oid, or NULL for the null reference,
// so that the foreign key holds.
template <typename T, typename U>
FieldSpec<T> refField(const char* name, Reference<U> T::*m, const char* target,
                      const char* onDelete) {
    return {
        name, std::string("INTEGER REFERENCES ") + target + "(oid) ON DELETE " + onDelete,
        [m](velmoStatement& s, int i, const T& r) {
            if ((r.*m).isNull())
                s.bind(i);
            else
                s.bind(i, static_cast<int64_t>((r.*m).oid));
        },
        [m](velmoStatement& s, int i, T& r) { r.*m = Reference<U>(s.getColumn(i).getInt64()); }};
}

template <typename T> std::vector<std::string> names(const std::vector<FieldSpec<T>>& fs) {
    std::vector<std::string> out;
    for (const auto& f : fs)
        out.push_back(f.name);
    return out;
}

template <typename T> Schema::TableDefinition recordTable() {
    const auto& fs = Table<T>::fields();
    std::string sql = std::string("CREATE TABLE ") + Table<T>::name + "(oid INTEGER PRIMARY KEY";
    for (const auto& f : fs)
        sql += ", " + f.name + " " + f.definition;
    sql += ")";
    std::vector<std::string> cols{"oid"};
    for (const auto& n : names(fs))
        cols.push_back(n);
    return {Table<T>::name, cols, sql};
}

// The lesson's table with the count of its attendance records, which no
// record field writes: the database's triggers keep it.
Schema::TableDefinition withAttendanceCount(Schema::TableDefinition t) {
    t.createSql.insert(t.createSql.size() - 1, ", attendances INTEGER NOT NULL DEFAULT 0");
    t.columns.push_back("attendances");
    return t;
}

std::vector<std::string> storedColumns(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> cols;
    SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?)");
    q.bind(1, table);
    while (q.executeStep())
        cols.push_back(q.getColumn(0).getString());
    return cols;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

// The CREATE TABLE text of a definition under another table name.
std::string createSqlNamed(const Schema::TableDefinition& t, const std::string& name) {
    const std::string head = "CREATE TABLE " + t.name + "(";
    return "CREATE TABLE " + name + "(" + t.createSql.substr(head.size());
}

// Rebuilds a table under its described shape, copying the columns that the
// stored table and the description share. The new table is built beside
// the old one and renamed into its place only after the old one is gone:
// renaming the old table away instead would make SQLite rewrite the
// REFERENCES clauses of the other tables to the old name, leaving them
// pointing at a dropped table.
void rebuild(SQLite::Database& db, const Schema::TableDefinition& t,
             const std::vector<std::string>& stored) {
    std::set<std::string> have(stored.begin(), stored.end());
    std::vector<std::string> common;
    for (const auto& c : t.columns)
        if (have.count(c))
            common.push_back(c);
    const std::string fresh = t.name + "_new";
    db.exec("DROP TABLE IF EXISTS " + fresh);
    db.exec(createSqlNamed(t, fresh));
    if (!common.empty())
        db.exec("INSERT INTO " + fresh + "(" + joined(common) + ") SELECT " + joined(common) +
                " FROM " + t.name);
    db.exec("DROP TABLE " + t.name);
    db.exec("ALTER TABLE " + fresh + " RENAME TO " + t.name);
}

} // namespace

const std::vector<FieldSpec<Student>>& Table<Student>::fields() {
    using S = Student;
    static const std::vector<FieldSpec<S>> f{field("id", &S::id),
                                             field("chineseName", &S::chineseName),
                                             field("tel1", &S::tel1),
                                             field("tel2", &S::tel2),
                                             field("tel3", &S::tel3),
                                             field("email", &S::email),
                                             field("address", &S::address),
                                             field("remark", &S::remark),
                                             field("fax", &S::fax),
                                             field("schoolName", &S::schoolName),
                                             field("parentName", &S::parentName),
                                             field("parentTel", &S::parentTel)};
    return f;
}

const std::vector<FieldSpec<Teacher>>& Table<Teacher>::fields() {
    using S = Teacher;
    static const std::vector<FieldSpec<S>> f{
        field("id", &S::id),           field("chineseName", &S::chineseName),
        field("tel1", &S::tel1),       field("tel2", &S::tel2),
        field("tel3", &S::tel3),       field("email", &S::email),
        field("address", &S::address), field("remark", &S::remark),
        field("fax", &S::fax),         field("payBasis", &S::payBasis),
        field("payRate", &S::payRate)};
    return f;
}

const std::vector<FieldSpec<Course>>& Table<Course>::fields() {
    using S = Course;
    static const std::vector<FieldSpec<S>> f{
        field("code", &S::code),
        field("title", &S::title),
        dateField("startTime", &S::startTime),
        field("hours", &S::hours),
        field("hourlyRate", &S::hourlyRate),
        refField("teacher", &S::teacher, "Teacher", "RESTRICT"),
        field("remark", &S::remark),
        dateField("startDate", &S::startDate),
        dateField("completeDate", &S::completeDate)};
    return f;
}

const std::vector<FieldSpec<ClassTake>>& Table<ClassTake>::fields() {
    using S = ClassTake;
    static const std::vector<FieldSpec<S>> f{
        dateField("transDate", &S::transDate), refField("course", &S::course, "Course", "RESTRICT"),
        refField("teacher", &S::teacher, "Teacher", "RESTRICT"),
        field("hourlyRate", &S::hourlyRate), field("hours", &S::hours)};
    return f;
}

const std::vector<FieldSpec<Attendance>>& Table<Attendance>::fields() {
    using S = Attendance;
    static const std::vector<FieldSpec<S>> f{
        field("status", &S::status), refField("student", &S::student, "Student", "RESTRICT"),
        refField("classTake", &S::classTake, "ClassTake", "CASCADE")};
    return f;
}

const std::vector<FieldSpec<BackupRecord>>& Table<BackupRecord>::fields() {
    using S = BackupRecord;
    static const std::vector<FieldSpec<S>> f{dateField("lastBackupDate", &S::lastBackupDate),
                                             field("everytime", &S::everytime),
                                             field("everyday", &S::everyday),
                                             field("lastBackup", &S::lastBackup),
                                             field("totalBackup", &S::totalBackup),
                                             field("path", &S::path),
                                             field("path2", &S::path2),
                                             field("backupPath", &S::backupPath),
                                             field("backupPath2", &S::backupPath2),
                                             field("everyhour", &S::everyhour),
                                             field("hour", &S::hour),
                                             field("isEveryTime", &S::isEveryTime)};
    return f;
}

const std::vector<FieldSpec<PrintPreviewSetup>>& Table<PrintPreviewSetup>::fields() {
    using S = PrintPreviewSetup;
    static const std::vector<FieldSpec<S>> f{field("pageSize", &S::pageSize),
                                             field("pageHeight", &S::pageHeight),
                                             field("pageWidth", &S::pageWidth)};
    return f;
}

const std::vector<FieldSpec<Mail>>& Table<Mail>::fields() {
    using S = Mail;
    static const std::vector<FieldSpec<S>> f{field("name", &S::name),
                                             field("subject", &S::subject),
                                             field("greetingHead", &S::greetingHead),
                                             field("greetingTail", &S::greetingTail),
                                             field("body", &S::body),
                                             field("html", &S::html),
                                             field("attachment", &S::attachment)};
    return f;
}

const std::vector<FieldSpec<MailSetup>>& Table<MailSetup>::fields() {
    using S = MailSetup;
    static const std::vector<FieldSpec<S>> f{field("smtpServer", &S::smtpServer),
                                             field("port", &S::port),
                                             field("username", &S::username),
                                             field("password", &S::password),
                                             field("sender", &S::sender),
                                             field("subject", &S::subject),
                                             field("greetingHead", &S::greetingHead),
                                             field("greetingTail", &S::greetingTail),
                                             field("body", &S::body),
                                             field("html", &S::html),
                                             field("delay", &S::delay),
                                             field("attachment", &S::attachment),
                                             field("dns", &S::dns)};
    return f;
}

const std::vector<FieldSpec<Payment>>& Table<Payment>::fields() {
    using S = Payment;
    // The receipt number is the database's own rule: two desks can never
    // hand out the same one.
    auto receiptNo = field("receiptNo", &S::receiptNo);
    receiptNo.definition += " UNIQUE";
    static const std::vector<FieldSpec<S>> f{
        refField("student", &S::student, "Student", "RESTRICT"),
        dateField("payDate", &S::payDate),
        field("amount", &S::amount),
        field("method", &S::method),
        receiptNo,
        field("remark", &S::remark),
        field("voided", &S::voided),
        field("voidReason", &S::voidReason)};
    return f;
}

namespace Schema {

std::vector<TableDefinition> tables() {
    return {
        recordTable<Student>(),
        recordTable<Teacher>(),
        recordTable<Course>(),
        withAttendanceCount(recordTable<ClassTake>()),
        recordTable<Attendance>(),
        recordTable<BackupRecord>(),
        recordTable<PrintPreviewSetup>(),
        recordTable<Mail>(),
        recordTable<MailSetup>(),
        recordTable<Payment>(),
        // The ordered enrolment array of a course.
        {"Course_students",
         {"course", "position", "student"},
         "CREATE TABLE Course_students(course INTEGER NOT NULL REFERENCES Course(oid) ON "
         "DELETE CASCADE, position INTEGER NOT NULL, student INTEGER NOT NULL REFERENCES "
         "Student(oid) ON DELETE RESTRICT, PRIMARY KEY(course, position)) WITHOUT ROWID"},
        // Values the system holds outside the records (the centre name).
        {"Setting",
         {"name", "value"},
         "CREATE TABLE Setting(name TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')"},
        // What was mailed to whom and when, and the server's reason for a
        // message it refused. The student's name and address are kept as
        // they were at sending; a student deleted later leaves the entry.
        {"MailLog",
         {"oid", "sentAt", "student", "recipient", "address", "subject", "sent", "reason"},
         "CREATE TABLE MailLog(oid INTEGER PRIMARY KEY, sentAt INTEGER NOT NULL DEFAULT -1, "
         "student INTEGER REFERENCES Student(oid) ON DELETE SET NULL, recipient TEXT NOT NULL "
         "DEFAULT '', address TEXT NOT NULL DEFAULT '', subject TEXT NOT NULL DEFAULT '', sent "
         "INTEGER NOT NULL DEFAULT 0, reason TEXT NOT NULL DEFAULT '')"},
    };
}

std::vector<std::string> indexes() {
    return {
        "CREATE INDEX IF NOT EXISTS Student_id ON Student(id)",
        "CREATE INDEX IF NOT EXISTS Teacher_id ON Teacher(id)",
        "CREATE INDEX IF NOT EXISTS Course_code ON Course(code)",
        "CREATE INDEX IF NOT EXISTS Course_teacher ON Course(teacher)",
        "CREATE INDEX IF NOT EXISTS ClassTake_transDate ON ClassTake(transDate)",
        "CREATE INDEX IF NOT EXISTS ClassTake_course ON ClassTake(course, transDate)",
        "CREATE INDEX IF NOT EXISTS ClassTake_teacher ON ClassTake(teacher)",
        "CREATE INDEX IF NOT EXISTS Attendance_classTake ON Attendance(classTake)",
        // A student's attendances with their lessons and status, read from
        // the index alone: the student report walks it in student order
        // (no sort for its grouping), the student detail and the deletion
        // check find a student's records in it. It replaces the plain index
        // on student of earlier files.
        "DROP INDEX IF EXISTS Attendance_student",
        "CREATE INDEX IF NOT EXISTS Attendance_student_lessons ON "
        "Attendance(student, classTake, status)",
        "CREATE INDEX IF NOT EXISTS Course_students_student ON Course_students(student)",
        "CREATE INDEX IF NOT EXISTS Payment_student ON Payment(student, payDate)",
        "CREATE INDEX IF NOT EXISTS MailLog_sentAt ON MailLog(sentAt)",
        "CREATE INDEX IF NOT EXISTS MailLog_student ON MailLog(student)",
    };
}

namespace {

// Version 1: the first numbered layout. Files from before the numbering
// (version 0) may lack tables or hold the columns in another order; each
// table is made or rebuilt to the described shape, keeping its rows.
void firstLayout(SQLite::Database& db) {
    for (const auto& t : tables()) {
        auto stored = storedColumns(db, t.name);
        if (stored.empty())
            db.exec(t.createSql);
        else if (stored != t.columns)
            rebuild(db, t, stored);
    }
}

// Version 2: fees. The Payment table and the teacher's pay basis and rate.
// The new teacher columns are added in place, never by a rebuild, so a
// large register is not copied; a file that an earlier step already
// brought to the described shape is left as it is.
void fees(SQLite::Database& db) {
    for (const auto& t : tables())
        if (t.name == Table<Payment>::name && storedColumns(db, t.name).empty())
            db.exec(t.createSql);
    const auto stored = storedColumns(db, Table<Teacher>::name);
    for (const auto& f : Table<Teacher>::fields())
        if (std::find(stored.begin(), stored.end(), f.name) == stored.end())
            db.exec(std::string("ALTER TABLE ") + Table<Teacher>::name + " ADD COLUMN " + f.name +
                    " " + f.definition);
}

// Version 3: the mail log.
void mailLog(SQLite::Database& db) {
    for (const auto& t : tables())
        if (t.name == "MailLog" && storedColumns(db, t.name).empty())
            db.exec(t.createSql);
}

// Version 4: every lesson counts its attendance records. The column is
// added in place and filled once from the records; the triggers keep it
// from then on.
void attendanceCounts(SQLite::Database& db) {
    const auto stored = storedColumns(db, "ClassTake");
    if (std::find(stored.begin(), stored.end(), "attendances") == stored.end())
        db.exec("ALTER TABLE ClassTake ADD COLUMN attendances INTEGER NOT NULL DEFAULT 0");
    recountAttendances(db);
    createTriggers(db);
}

void checkForeignKeys(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA foreign_key_check");
    if (check.executeStep())
        throw SQLite::Exception("foreign key check failed after schema upgrade", SQLITE_CONSTRAINT);
}

int storedVersion(SQLite::Database& db) {
    return db.execAndGet("PRAGMA user_version").getInt();
}

bool hasObject(SQLite::Database& db, const std::string& type, const std::string& name) {
    SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
    q.bind(1, type);
    q.bind(2, name);
    return q.executeStep();
}

// The name an index statement creates, or drops.
std::string indexName(const std::string& sql) {
    for (const std::string head : {"CREATE INDEX IF NOT EXISTS ", "DROP INDEX IF EXISTS "})
        if (sql.rfind(head, 0) == 0) {
            const std::string rest = sql.substr(head.size());
            return rest.substr(0, rest.find(' '));
        }
    return std::string();
}

bool countingTriggersPresent(SQLite::Database& db) {
    for (const auto& t : triggers())
        if (!hasObject(db, "trigger", t.name))
            return false;
    return true;
}

// Whether a table or an index is missing (or an obsolete index is still
// there), so that an opening at the current version writes nothing when
// the file is complete.
bool somethingMissing(SQLite::Database& db) {
    for (const auto& t : tables())
        if (!hasObject(db, "table", t.name))
            return true;
    for (const auto& sql : indexes()) {
        const bool present = hasObject(db, "index", indexName(sql));
        if (sql.rfind("DROP", 0) == 0 ? present : !present)
            return true;
    }
    return !countingTriggersPresent(db);
}

} // namespace

const std::vector<Step>& steps() {
    static const std::vector<Step> all{
        {1, firstLayout}, {2, fees}, {3, mailLog}, {4, attendanceCounts}};
    return all;
}

void apply(SQLite::Database& db) {
    // Foreign keys cannot be switched inside a transaction; a rebuild
    // drops and renames tables that others refer to, so they are off
    // while the schema changes and checked before each commit.
    db.exec("PRAGMA foreign_keys = OFF");
    for (const Step& step : steps()) {
        if (step.version <= storedVersion(db))
            continue;
        SQLite::Transaction tx(db);
        step.run(db);
        checkForeignKeys(db);
        db.exec("PRAGMA user_version = " + std::to_string(step.version));
        tx.commit();
    }
    if (somethingMissing(db)) {
        SQLite::Transaction tx(db);
        for (const auto& t : tables())
            if (storedColumns(db, t.name).empty())
                db.exec(t.createSql);
        for (const auto& sql : indexes())
            db.exec(sql);
        // Counts kept while a counting trigger was missing may be wrong.
        if (!countingTriggersPresent(db))
            recountAttendances(db);
        createTriggers(db);
        tx.commit();
    }
    db.exec("PRAGMA foreign_keys = ON");
}

std::vector<TriggerDefinition> triggers() {
    const auto count = [](const std::string& name, const std::string& event,
                          const std::string& body) {
        return TriggerDefinition{name, "CREATE TRIGGER IF NOT EXISTS " + name + " AFTER " + event +
                                           " ON Attendance BEGIN " + body + " END"};
    };
    const std::string add =
        "UPDATE ClassTake SET attendances = attendances + 1 WHERE oid = NEW.classTake;";
    const std::string takeAway =
        "UPDATE ClassTake SET attendances = attendances - 1 WHERE oid = OLD.classTake;";
    return {
        count("Attendance_counted", "INSERT", add),
        count("Attendance_uncounted", "DELETE", takeAway),
        count("Attendance_moved", "UPDATE OF classTake", takeAway + " " + add),
    };
}

bool isOwnTrigger(const std::string& name) {
    for (const auto& t : triggers())
        if (t.name == name)
            return true;
    return false;
}

const char* const CountAttendancesSql =
    "UPDATE ClassTake SET attendances = counted.n FROM (SELECT classTake, COUNT(*) AS n FROM "
    "Attendance GROUP BY classTake) AS counted WHERE counted.classTake = ClassTake.oid";

void recountAttendances(SQLite::Database& db) {
    db.exec("UPDATE ClassTake SET attendances = 0 WHERE attendances <> 0");
    db.exec(CountAttendancesSql);
}

void dropTriggers(SQLite::Database& db) {
    for (const auto& t : triggers())
        db.exec("DROP TRIGGER IF EXISTS " + t.name);
}

void createTriggers(SQLite::Database& db) {
    for (const auto& t : triggers())
        db.exec(t.createSql);
}

std::string fingerprint() {
    std::string all;
    for (const auto& t : tables())
        all += t.createSql + ";\n";
    for (const auto& sql : indexes())
        all += sql + ";\n";
    for (const auto& t : triggers())
        all += t.createSql + ";\n";
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(all), QCryptographicHash::Sha256);
    return digest.toHex().left(16).toStdString();
}

std::string columnList(const std::string& table, const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + table + "." + n;
    return out;
}

} // namespace Schema

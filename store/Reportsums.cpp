#include "Reportsums.h"

#include "Datetime.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Aggregates with the report's own arithmetic, so that a sum formed in SQL
// is the sum the rows add up to: plain double addition in row order, and
// for fees the product of the two single-precision fields in extended
// precision times the attendance count.
void plainSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, sizeof(double)));
    if (sum)
        *sum += sqlite3_value_double(argv[0]);
}

void feeSumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, sizeof(double)));
    if (sum)
        *sum += LessonAmount(static_cast<float>(sqlite3_value_double(argv[0])),
                             static_cast<float>(sqlite3_value_double(argv[1])),
                             sqlite3_value_int(argv[2]));
}

void sumFinal(sqlite3_context* ctx) {
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_double(ctx, sum ? *sum : 0.0);
}

// The student report's four sums in one pass over an attendance: the hours
// of its status (present, absent, on leave) and its amount. The result is a
// blob of the four doubles. A status outside 0 to 2 adds to no hours
// column, but is charged like the others.
struct StudentSums {
    double hours[3];
    double amount;
};

void studentSumsStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* sums = static_cast<StudentSums*>(sqlite3_aggregate_context(ctx, sizeof(StudentSums)));
    if (!sums)
        return;
    const int status = sqlite3_value_int(argv[0]);
    const auto hours = static_cast<float>(sqlite3_value_double(argv[1]));
    const auto rate = static_cast<float>(sqlite3_value_double(argv[2]));
    if (status >= 0 && status < 3)
        sums->hours[status] += hours;
    sums->amount += LessonAmount(rate, hours, 1);
}

void studentSumsFinal(sqlite3_context* ctx) {
    StudentSums zero{};
    auto* sums = static_cast<StudentSums*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_blob(ctx, sums ? sums : &zero, sizeof(StudentSums), SQLITE_TRANSIENT);
}

// Registers the aggregates on the current connection (a restore or a test
// may have opened a new one since the last report).
void registerAggregates(velmoDatabase& db) {
    sqlite3* h = db.handle().getHandle();
    sqlite3_create_function_v2(h, "report_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, plainSumStep, sumFinal, nullptr);
    sqlite3_create_function_v2(h, "report_fee", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, feeSumStep, sumFinal, nullptr);
    sqlite3_create_function_v2(h, "student_sums", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, studentSumsStep, studentSumsFinal, nullptr);
}

QVariantList rangeParams(ReportRange range) {
    return {range.from, range.till};
}

QString numberAndName(SQLite::Statement& s, int number, int name) {
    if (s.getColumn(number).isNull())
        return QString();
    return columnText(s, number) + " " + columnText(s, name);
}

// Lessons in the range with their attendance count, grouped by one of
// ClassTake's references and joined to the referenced table.
LessonSummary sumLessonsBy(velmoDatabase& db, ReportRange range, const std::string& groupColumn,
                           const std::string& joinTable, const std::string& numberColumn,
                           const std::string& nameColumn) {
    registerAggregates(db);
    const std::string sql =
        "SELECT g.ref, r." + numberColumn + ", r." + nameColumn +
        ", g.lessons, g.people, g.hours, g.amount FROM ("
        "SELECT l." +
        groupColumn +
        " AS ref, COUNT(*) AS lessons, SUM(l.n) AS people, "
        "report_sum(l.hours) AS hours, report_fee(l.hourlyRate, l.hours, l.n) AS amount "
        "FROM (SELECT ClassTake.oid, ClassTake." +
        groupColumn +
        ", ClassTake.hours, ClassTake.hourlyRate, "
        "(SELECT COUNT(*) FROM Attendance WHERE Attendance.classTake = ClassTake.oid) AS n "
        "FROM ClassTake WHERE ClassTake.transDate BETWEEN ?1 AND ?2) AS l "
        "GROUP BY l." +
        groupColumn +
        ") AS g "
        "LEFT JOIN " +
        joinTable + " AS r ON r.oid = g.ref ORDER BY g.ref";
    LessonSummary out;
    SQLite::Statement s = db.query(sql, rangeParams(range));
    while (s.executeStep()) {
        LessonSumRow row;
        row.oid = s.getColumn(0).getInt64();
        row.number = columnText(s, 1);
        row.name = columnText(s, 2);
        row.lessons = s.getColumn(3).getInt();
        row.people = s.getColumn(4).getInt();
        row.hours = s.getColumn(5).getDouble();
        row.amount = s.getColumn(6).getDouble();
        out.totals.lessons += row.lessons;
        out.totals.people += row.people;
        out.totals.hours += row.hours;
        out.totals.amount += row.amount;
        out.rows.push_back(row);
    }
    return out;
}

void addToTotals(DetailReport& report, const DetailRow& row) {
    report.people += row.people;
    report.hours += row.hours;
    report.amount += row.amount;
    report.rows.push_back(row);
}

} // namespace

double LessonAmount(float hourlyRate, float hours, qint32 attendances) {
    const long double fee = static_cast<long double>(hourlyRate) * hours;
    return static_cast<double>(fee * attendances);
}

LessonSummary SumByCourse(velmoDatabase& db, ReportRange range) {
    return sumLessonsBy(db, range, "course", "Course", "code", "title");
}

LessonSummary SumByTeacher(velmoDatabase& db, ReportRange range) {
    return sumLessonsBy(db, range, "teacher", "Teacher", "id", "chineseName");
}

// The attendances are read in student order from the index that holds
// each one's lesson and status (CROSS JOIN keeps them the outer loop), so
// grouping them needs no sort of every attendance of the range; a lesson is
// found by its object identifier.
StudentSummary SumByStudent(velmoDatabase& db, ReportRange range) {
    registerAggregates(db);
    const std::string sql = "SELECT g.student, s.id, s.chineseName, g.n, g.sums FROM ("
                            "SELECT a.student AS student, COUNT(*) AS n, "
                            "student_sums(a.status, ct.hours, ct.hourlyRate) AS sums "
                            "FROM Attendance AS a CROSS JOIN ClassTake AS ct "
                            "ON ct.oid = a.classTake "
                            "WHERE ct.transDate BETWEEN ?1 AND ?2 GROUP BY a.student) AS g "
                            "LEFT JOIN Student AS s ON s.oid = g.student ORDER BY g.student";
    StudentSummary out;
    SQLite::Statement s = db.query(sql, rangeParams(range));
    while (s.executeStep()) {
        StudentSumRow row;
        row.oid = s.getColumn(0).getInt64();
        row.id = s.getColumn(1).getInt();
        row.name = columnText(s, 2);
        row.attendances = s.getColumn(3).getInt();
        StudentSums sums{};
        const SQLite::Column blob = s.getColumn(4);
        if (blob.getBytes() == sizeof sums)
            std::memcpy(&sums, blob.getBlob(), sizeof sums);
        for (int k = 0; k < 3; ++k)
            row.hours[k] = sums.hours[k];
        row.amount = sums.amount;
        out.totals.attendances += row.attendances;
        for (int k = 0; k < 3; ++k)
            out.totals.hours[k] += row.hours[k];
        out.totals.amount += row.amount;
        out.rows.push_back(row);
    }
    return out;
}

namespace {

// The lessons of a course or of a teacher, one row each: the selection
// names the lesson's date, the number and name of the other side (the
// teacher of a course's lesson, the course of a teacher's lesson), the
// lesson's fee and hours and its attendance count, which is what a lesson
// is charged for.
DetailReport lessonDetail(velmoDatabase& db, const std::string& sql, ReportRange range, qint64 oid,
                          QString DetailRow::*otherSide) {
    SQLite::Statement s = db.query(sql, {range.from, range.till, oid});
    DetailReport out;
    while (s.executeStep()) {
        DetailRow row;
        row.transDate = s.getColumn(0).getInt64();
        row.*otherSide = numberAndName(s, 1, 2);
        row.hourlyRate = static_cast<float>(s.getColumn(3).getDouble());
        row.hours = static_cast<float>(s.getColumn(4).getDouble());
        row.people = s.getColumn(5).getInt();
        row.amount = LessonAmount(row.hourlyRate, row.hours, row.people);
        addToTotals(out, row);
    }
    return out;
}

} // namespace

DetailReport CourseDetail(velmoDatabase& db, ReportRange range, Reference<Course> course) {
    return lessonDetail(
        db,
        "SELECT ct.transDate, t.id, t.chineseName, ct.hourlyRate, ct.hours, "
        "(SELECT COUNT(*) FROM Attendance AS a WHERE a.classTake = ct.oid) "
        "FROM ClassTake AS ct LEFT JOIN Teacher AS t ON t.oid = ct.teacher "
        "WHERE ct.transDate BETWEEN ?1 AND ?2 AND ct.course = ?3 ORDER BY ct.transDate, ct.oid",
        range, course.oid, &DetailRow::teacher);
}

DetailReport TeacherDetail(velmoDatabase& db, ReportRange range, Reference<Teacher> teacher) {
    return lessonDetail(
        db,
        "SELECT ct.transDate, c.code, c.title, ct.hourlyRate, ct.hours, "
        "(SELECT COUNT(*) FROM Attendance AS a WHERE a.classTake = ct.oid) "
        "FROM ClassTake AS ct LEFT JOIN Course AS c ON c.oid = ct.course "
        "WHERE ct.transDate BETWEEN ?1 AND ?2 AND ct.teacher = ?3 ORDER BY ct.transDate, ct.oid",
        range, teacher.oid, &DetailRow::course);
}

DetailReport StudentDetail(velmoDatabase& db, ReportRange range, Reference<Student> student) {
    SQLite::Statement s = db.query(
        "SELECT ct.transDate, c.code, c.title, t.id, t.chineseName, a.status, ct.hourlyRate, "
        "ct.hours FROM Attendance AS a JOIN ClassTake AS ct ON ct.oid = a.classTake "
        "LEFT JOIN Course AS c ON c.oid = ct.course LEFT JOIN Teacher AS t ON t.oid = ct.teacher "
        "WHERE ct.transDate BETWEEN ?1 AND ?2 AND a.student = ?3 ORDER BY ct.transDate, a.oid",
        {range.from, range.till, student.oid});
    DetailReport out;
    while (s.executeStep()) {
        DetailRow row;
        row.transDate = s.getColumn(0).getInt64();
        row.course = numberAndName(s, 1, 2);
        row.teacher = numberAndName(s, 3, 4);
        row.status = static_cast<qint8>(s.getColumn(5).getInt());
        row.hourlyRate = static_cast<float>(s.getColumn(6).getDouble());
        row.hours = static_cast<float>(s.getColumn(7).getDouble());
        row.people = 1;
        row.amount = LessonAmount(row.hourlyRate, row.hours, 1);
        addToTotals(out, row);
    }
    return out;
}

int RemoveLessonsWithoutAttendance(velmoDatabase& db) {
    return db.execute("DELETE FROM ClassTake WHERE NOT EXISTS "
                      "(SELECT 1 FROM Attendance WHERE Attendance.classTake = ClassTake.oid)");
}

QVector<TimetableCourse> TeacherTimetable(velmoDatabase& db, Reference<Teacher> teacher,
                                          dbDateTime now) {
    SQLite::Statement s =
        db.query("SELECT c.oid, c.code, c.title, c.startTime, c.hours, st.id, st.chineseName "
                 "FROM Course AS c JOIN Course_students AS cs ON cs.course = c.oid "
                 "JOIN Student AS st ON st.oid = cs.student "
                 "WHERE c.completeDate > ?1 AND c.teacher = ?2 "
                 "ORDER BY c.code COLLATE CP950, c.oid, cs.position",
                 {now, teacher.oid});
    QVector<TimetableCourse> out;
    while (s.executeStep()) {
        const qint64 oid = s.getColumn(0).getInt64();
        if (out.isEmpty() || out.last().oid != oid) {
            TimetableCourse c;
            c.oid = oid;
            c.code = columnText(s, 1);
            c.title = columnText(s, 2);
            c.startTime = s.getColumn(3).getInt64();
            c.hours = static_cast<float>(s.getColumn(4).getDouble());
            out.push_back(c);
        }
        out.last().students << columnText(s, 5) + " " + columnText(s, 6);
    }
    return out;
}

QString LessonTimeText(dbDateTime startTime, float hours) {
    const float seconds = hours * 3600.0f;
    const dbDateTime end = startTime + static_cast<qint64>(seconds);
    return TimeOfDayText(startTime) + "-" + TimeOfDayText(end);
}

ReportStore::ReportStore(velmoDatabase& db) : db_(db) {}

LessonSummary ReportStore::sumByCourse(ReportRange range) const {
    return Read(db_, [&] { return SumByCourse(db_, range); });
}

LessonSummary ReportStore::sumByTeacher(ReportRange range) const {
    return Read(db_, [&] { return SumByTeacher(db_, range); });
}

StudentSummary ReportStore::sumByStudent(ReportRange range) const {
    return Read(db_, [&] { return SumByStudent(db_, range); });
}

DetailReport ReportStore::courseDetail(ReportRange range, Reference<Course> course) const {
    return Read(db_, [&] { return CourseDetail(db_, range, course); });
}

DetailReport ReportStore::studentDetail(ReportRange range, Reference<Student> student) const {
    return Read(db_, [&] { return StudentDetail(db_, range, student); });
}

DetailReport ReportStore::teacherDetail(ReportRange range, Reference<Teacher> teacher) const {
    return Read(db_, [&] { return TeacherDetail(db_, range, teacher); });
}

template <typename T> std::optional<T> ReportStore::record(Reference<T> ref) const {
    if (ref.isNull())
        return std::nullopt;
    return Read(db_, [&] { return db_.get(ref); });
}

template std::optional<Course> ReportStore::record(Reference<Course>) const;
template std::optional<Student> ReportStore::record(Reference<Student>) const;
template std::optional<Teacher> ReportStore::record(Reference<Teacher>) const;

int ReportStore::removeLessonsWithoutAttendance() {
    return Write(db_, [&] { return RemoveLessonsWithoutAttendance(db_); });
}

QVector<TimetableCourse> ReportStore::teacherTimetable(Reference<Teacher> teacher,
                                                       dbDateTime now) const {
    return Read(db_, [&] { return TeacherTimetable(db_, teacher, now); });
}

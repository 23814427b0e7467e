#include "Reportsums.h"

#include "Datetime.h"
#include "Velmodatabase.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>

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

// Registers the aggregates on the current connection (a restore or a test
// may have opened a new one since the last report).
void registerAggregates(velmoDatabase& db) {
    sqlite3* h = db.handle().getHandle();
    sqlite3_create_function_v2(h, "report_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, plainSumStep, sumFinal, nullptr);
    sqlite3_create_function_v2(h, "report_fee", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, feeSumStep, sumFinal, nullptr);
}

QVariantList rangeParams(ReportRange range) {
    return {range.from, range.till};
}

QString numberAndName(SQLite::Statement& s, int number, int name) {
    if (s.getColumn(number).isNull())
        return QString();
    return columnText(s, number) + " " + columnText(s, name);
}

// The attendance records of the lessons in the range, counted once per
// lesson: one pass over the attendances' lesson index, limited to the
// object identifiers of those lessons (lessons are recorded day by day, so
// a short range reads a short stretch of the index).
const std::string CountedAttendances =
    "(SELECT a.classTake, COUNT(*) AS n FROM Attendance AS a "
    "WHERE a.classTake BETWEEN (SELECT MIN(oid) FROM ClassTake WHERE transDate BETWEEN ?1 AND ?2) "
    "AND (SELECT MAX(oid) FROM ClassTake WHERE transDate BETWEEN ?1 AND ?2) "
    "GROUP BY a.classTake)";

// Lessons in the range with their attendance count, grouped by one of
// ClassTake's references and joined to the referenced table.
LessonSummary sumLessonsBy(velmoDatabase& db, ReportRange range, const std::string& groupColumn,
                           const std::string& joinTable, const std::string& numberColumn,
                           const std::string& nameColumn) {
    registerAggregates(db);
    const std::string sql =
        "SELECT g.ref, r." + numberColumn + ", r." + nameColumn +
        ", g.lessons, g.people, g.hours, g.amount FROM ("
        "SELECT ct." +
        groupColumn +
        " AS ref, COUNT(*) AS lessons, SUM(COALESCE(c.n, 0)) AS people, "
        "report_sum(ct.hours) AS hours, "
        "report_fee(ct.hourlyRate, ct.hours, COALESCE(c.n, 0)) AS amount "
        "FROM ClassTake AS ct LEFT JOIN " +
        CountedAttendances +
        " AS c ON c.classTake = ct.oid "
        "WHERE ct.transDate BETWEEN ?1 AND ?2 GROUP BY ct." +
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

namespace {

// Adds one attendance to its student's sums: the hours of its status
// (present, absent, on leave) and its amount. A status outside 0 to 2 adds
// to no hours column, but is charged like the others.
void addAttendance(StudentSumRow& row, int status, float hours, float rate) {
    ++row.attendances;
    if (status >= 0 && status < 3)
        row.hours[status] += hours;
    row.amount += LessonAmount(rate, hours, 1);
}

// The number and name of every student in sums, in one pass over the
// students (a student removed since keeps number 0 and no name).
void nameStudents(velmoDatabase& db, QHash<qint64, StudentSumRow>& sums) {
    SQLite::Statement s = db.query("SELECT oid, id, chineseName FROM Student");
    while (s.executeStep()) {
        const auto found = sums.find(s.getColumn(0).getInt64());
        if (found == sums.end())
            continue;
        found->id = s.getColumn(1).getInt();
        found->name = columnText(s, 2);
    }
}

} // namespace

// The lessons of the range are read in the order they were recorded, each
// with its attendances from the lesson index, and every attendance is added
// to its student's row: one pass over the lessons and their attendances,
// whatever order the students came in. A student's sums are added up in
// the order of the lessons' object identifiers.
StudentSummary SumByStudent(velmoDatabase& db, ReportRange range) {
    SQLite::Statement s = db.query(
        "SELECT a.student, a.status, ct.hours, ct.hourlyRate "
        "FROM ClassTake AS ct JOIN Attendance AS a ON a.classTake = ct.oid "
        "WHERE ct.transDate BETWEEN ?1 AND ?2 ORDER BY ct.oid",
        rangeParams(range));
    QHash<qint64, StudentSumRow> sums;
    while (s.executeStep()) {
        const qint64 student = s.getColumn(0).getInt64();
        auto found = sums.find(student);
        if (found == sums.end()) {
            found = sums.insert(student, StudentSumRow{});
            found->oid = student;
        }
        addAttendance(*found, s.getColumn(1).getInt(),
                      static_cast<float>(s.getColumn(2).getDouble()),
                      static_cast<float>(s.getColumn(3).getDouble()));
    }
    nameStudents(db, sums);
    QList<qint64> students = sums.keys();
    std::sort(students.begin(), students.end());
    StudentSummary out;
    out.rows.reserve(students.size());
    for (const qint64 student : students) {
        const StudentSumRow& row = sums[student];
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

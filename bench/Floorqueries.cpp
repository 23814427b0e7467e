#include "Floorqueries.h"

#include "Velmodatabase.h"

#include <iterator>

namespace {

// Steps through every row and reads every column; the last column named by
// amountColumn (when 0 or more) is summed.
FloorResult runFloor(velmoDatabase& db, const std::string& sql, const QVariantList& params,
                     int amountColumn) {
    FloorResult out;
    velmoStatement s = db.query(sql, params);
    const int columns = s.getColumnCount();
    while (s.executeStep()) {
        ++out.rows;
        for (int c = 0; c < columns; ++c) {
            const velmoColumn column = s.getColumn(c);
            if (!column.isNull() && !column.isInteger() && !column.isFloat())
                (void)column.getText();
            else if (c == amountColumn)
                out.amount += column.getDouble();
            else
                (void)column.getInt64();
        }
    }
    db.commit();
    return out;
}

// The attendance count of a lesson in four shapes: the count the lesson
// keeps, counted for each lesson in the range by a subquery, counted once
// per lesson over the whole lesson index of the attendances, and counted
// once per lesson over the stretch of that index between the first and
// last lesson of the range.
const char* const KeptCount = "attendances";
const char* const CountShapes[][2] = {
    {"kept count", KeptCount},
    {"count per lesson", nullptr},
    {"count once, joined", "(SELECT classTake, COUNT(*) AS n FROM Attendance GROUP BY classTake)"},
    {"count once in the lessons' stretch, joined",
     "(SELECT classTake, COUNT(*) AS n FROM Attendance WHERE classTake BETWEEN "
     "(SELECT MIN(oid) FROM ClassTake WHERE transDate BETWEEN ?1 AND ?2) AND "
     "(SELECT MAX(oid) FROM ClassTake WHERE transDate BETWEEN ?1 AND ?2) GROUP BY classTake)"},
};

// Lessons in the range with their attendance count, grouped by one of the
// lesson's references, the groups joined to the referenced table.
std::string lessonGroupSql(int shape, const std::string& groupColumn, const std::string& table,
                           const std::string& number, const std::string& name) {
    const char* counted = CountShapes[shape][1];
    const std::string lessons =
        counted == KeptCount ? std::string("(SELECT ClassTake.*, attendances AS n FROM ClassTake "
                                           "WHERE ClassTake.transDate BETWEEN ?1 AND ?2)")
        : counted ? std::string("(SELECT ClassTake.*, COALESCE(c.n, 0) AS n FROM ClassTake "
                                "LEFT JOIN ") +
                        counted +
                        " AS c ON c.classTake = ClassTake.oid "
                        "WHERE ClassTake.transDate BETWEEN ?1 AND ?2)"
                  : std::string("(SELECT ClassTake.*, (SELECT COUNT(*) FROM Attendance AS a "
                                "WHERE a.classTake = ClassTake.oid) AS n FROM ClassTake "
                                "WHERE ClassTake.transDate BETWEEN ?1 AND ?2)");
    return "SELECT g.*, r." + number + ", r." + name + " FROM (SELECT ct." + groupColumn +
           " AS ref, COUNT(*), SUM(n), SUM(ct.hours), SUM(ct.hourlyRate * ct.hours * n) FROM " +
           lessons + " AS ct GROUP BY ct." + groupColumn + ") AS g LEFT JOIN " + table +
           " AS r ON r.oid = g.ref";
}

// The student sums with the attendances as the outer loop (read in student
// order from their index, a lesson found by its identifier) or with the
// lessons of the range as the outer loop (their attendances from the
// lesson index, then grouped by student).
const char* const StudentShapes[][2] = {
    {"attendances in student order", "Attendance AS a CROSS JOIN ClassTake AS ct"},
    {"lessons, then their attendances", "ClassTake AS ct CROSS JOIN Attendance AS a"},
};

std::string studentGroupSql(int shape, bool onServer) {
    // A file's CROSS JOIN keeps the order of the two tables as written; a
    // server plans the join itself.
    std::string tables = StudentShapes[shape][1];
    if (onServer)
        tables.replace(tables.find("CROSS JOIN"), 10, "JOIN");
    return std::string("SELECT g.*, s.id, s.chineseName FROM (SELECT a.student, COUNT(*), "
                       "SUM(CASE WHEN a.status = 0 THEN ct.hours ELSE 0 END), "
                       "SUM(CASE WHEN a.status = 1 THEN ct.hours ELSE 0 END), "
                       "SUM(CASE WHEN a.status = 2 THEN ct.hours ELSE 0 END), "
                       "SUM(ct.hourlyRate * ct.hours) FROM ") +
           tables +
           " ON ct.oid = a.classTake "
           "WHERE ct.transDate BETWEEN ?1 AND ?2 GROUP BY a.student) AS g "
           "LEFT JOIN Student AS s ON s.oid = g.student";
}

} // namespace

QVector<FloorShape> SummaryFloorShapes(SummaryKind kind) {
    QVector<FloorShape> out;
    if (kind == SummaryKind::Student) {
        for (int shape = 0; shape < 2; ++shape)
            out.push_back({StudentShapes[shape][0], [shape](velmoDatabase& db, ReportRange r) {
                               return runFloor(db, studentGroupSql(shape, db.onServer()),
                                               {r.from, r.till}, 5);
                           }});
        return out;
    }
    for (int shape = 0; shape < static_cast<int>(std::size(CountShapes)); ++shape) {
        const bool course = kind == SummaryKind::Course;
        out.push_back({CountShapes[shape][0], [shape, course](velmoDatabase& db, ReportRange r) {
                           const std::string sql =
                               course ? lessonGroupSql(shape, "course", "Course", "code", "title")
                                      : lessonGroupSql(shape, "teacher", "Teacher", "id",
                                                       "chineseName");
                           return runFloor(db, sql, {r.from, r.till}, 4);
                       }});
    }
    return out;
}

FloorResult CourseDetailFloor(velmoDatabase& db, ReportRange range, Reference<Course> course) {
    return runFloor(db,
                    "SELECT ct.transDate, t.id, t.chineseName, ct.hourlyRate, ct.hours, n, "
                    "ct.hourlyRate * ct.hours * n FROM "
                    "(SELECT ClassTake.*, (SELECT COUNT(*) FROM Attendance AS a "
                    "WHERE a.classTake = ClassTake.oid) AS n FROM ClassTake "
                    "WHERE ClassTake.transDate BETWEEN ?1 AND ?2 AND ClassTake.course = ?3) AS ct "
                    "LEFT JOIN Teacher AS t ON t.oid = ct.teacher ORDER BY ct.transDate",
                    {range.from, range.till, course.oid}, 6);
}

FloorResult StudentDetailFloor(velmoDatabase& db, ReportRange range, Reference<Student> student) {
    return runFloor(db,
                    "SELECT ct.transDate, c.code, c.title, t.id, t.chineseName, a.status, "
                    "ct.hourlyRate, ct.hours, ct.hourlyRate * ct.hours "
                    "FROM Attendance AS a JOIN ClassTake AS ct ON ct.oid = a.classTake "
                    "LEFT JOIN Course AS c ON c.oid = ct.course "
                    "LEFT JOIN Teacher AS t ON t.oid = ct.teacher "
                    "WHERE ct.transDate BETWEEN ?1 AND ?2 AND a.student = ?3 ORDER BY ct.transDate",
                    {range.from, range.till, student.oid}, 8);
}

FloorResult TimetableFloor(velmoDatabase& db, Reference<Teacher> teacher, dbDateTime now) {
    return runFloor(db,
                    "SELECT c.code, c.title, c.startTime, c.hours, s.id, s.chineseName "
                    "FROM Course AS c JOIN Course_students AS cs ON cs.course = c.oid "
                    "JOIN Student AS s ON s.oid = cs.student "
                    "WHERE c.completeDate > ?1 AND c.teacher = ?2 ORDER BY c.code, cs.position",
                    {now, teacher.oid}, -1);
}

int RemovalFloor(velmoDatabase& db) {
    const int removed = db.execute("DELETE FROM ClassTake WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Attendance WHERE classTake = ClassTake.oid)");
    db.commit();
    return removed;
}

#include "Floorqueries.h"

#include "Velmodatabase.h"

namespace {

// Steps through every row and reads every column; the last column named by
// amountColumn (when 0 or more) is summed.
FloorResult runFloor(velmoDatabase& db, const std::string& sql, const QVariantList& params,
                     int amountColumn) {
    FloorResult out;
    SQLite::Statement s = db.query(sql, params);
    const int columns = s.getColumnCount();
    while (s.executeStep()) {
        ++out.rows;
        for (int c = 0; c < columns; ++c) {
            const SQLite::Column column = s.getColumn(c);
            if (column.isText())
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

// Lessons in the range with their attendance count, grouped by one of the
// lesson's references, the groups joined to the referenced table.
std::string lessonGroupSql(const std::string& groupColumn, const std::string& table,
                           const std::string& number, const std::string& name) {
    return "SELECT g.*, r." + number + ", r." + name + " FROM (SELECT ct." + groupColumn +
           " AS ref, COUNT(*), SUM(n), SUM(ct.hours), SUM(ct.hourlyRate * ct.hours * n) FROM "
           "(SELECT ClassTake.*, (SELECT COUNT(*) FROM Attendance AS a "
           "WHERE a.classTake = ClassTake.oid) AS n FROM ClassTake "
           "WHERE ClassTake.transDate BETWEEN ?1 AND ?2) AS ct GROUP BY ct." +
           groupColumn + ") AS g LEFT JOIN " + table + " AS r ON r.oid = g.ref";
}

} // namespace

FloorResult CourseSumFloor(velmoDatabase& db, ReportRange range) {
    return runFloor(db, lessonGroupSql("course", "Course", "code", "title"),
                    {range.from, range.till}, 4);
}

FloorResult TeacherSumFloor(velmoDatabase& db, ReportRange range) {
    return runFloor(db, lessonGroupSql("teacher", "Teacher", "id", "chineseName"),
                    {range.from, range.till}, 4);
}

FloorResult StudentSumFloor(velmoDatabase& db, ReportRange range) {
    return runFloor(db,
                    "SELECT g.*, s.id, s.chineseName FROM (SELECT a.student, COUNT(*), "
                    "SUM(CASE WHEN a.status = 0 THEN ct.hours ELSE 0 END), "
                    "SUM(CASE WHEN a.status = 1 THEN ct.hours ELSE 0 END), "
                    "SUM(CASE WHEN a.status = 2 THEN ct.hours ELSE 0 END), "
                    "SUM(ct.hourlyRate * ct.hours) "
                    "FROM Attendance AS a CROSS JOIN ClassTake AS ct ON ct.oid = a.classTake "
                    "WHERE ct.transDate BETWEEN ?1 AND ?2 GROUP BY a.student) AS g "
                    "LEFT JOIN Student AS s ON s.oid = g.student",
                    {range.from, range.till}, 5);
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
    return runFloor(
        db,
        "SELECT c.code, c.title, c.startTime, c.hours, s.id, s.chineseName "
        "FROM Course AS c JOIN Course_students AS cs ON cs.course = c.oid "
        "JOIN Student AS s ON s.oid = cs.student "
        "WHERE c.completeDate > ?1 AND c.teacher = ?2 ORDER BY c.code COLLATE CP950, cs.position",
        {now, teacher.oid}, -1);
}

int RemovalFloor(velmoDatabase& db) {
    const int removed = db.execute("DELETE FROM ClassTake WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Attendance WHERE classTake = ClassTake.oid)");
    db.commit();
    return removed;
}

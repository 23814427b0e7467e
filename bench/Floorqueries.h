// The database's own floor under each report: one bare SQL statement on
// the same file that computes the same figures with SQLite's built-in
// aggregates (a GROUP BY with the same joins, the groups joined to their
// names, the student's attendances read in student order from their
// index), every row stepped through and every column read. What a report
// takes beyond its floor is what the program adds: its own aggregates, the
// texts, the grid and the sort.
#pragma once

#include "Records.h"
#include "Reportsums.h"

class velmoDatabase;

struct FloorResult {
    int rows = 0;      // result rows (groups or lessons)
    double amount = 0; // the sum of the amounts, to compare with the report
};

FloorResult CourseSumFloor(velmoDatabase& db, ReportRange range);
FloorResult StudentSumFloor(velmoDatabase& db, ReportRange range);
FloorResult TeacherSumFloor(velmoDatabase& db, ReportRange range);
FloorResult CourseDetailFloor(velmoDatabase& db, ReportRange range, Reference<Course> course);
FloorResult StudentDetailFloor(velmoDatabase& db, ReportRange range, Reference<Student> student);
// The rows of the timetable: one per enrolled student of the running courses.
FloorResult TimetableFloor(velmoDatabase& db, Reference<Teacher> teacher, dbDateTime now);
// Deletes the lessons without attendance and commits; returns how many.
int RemovalFloor(velmoDatabase& db);

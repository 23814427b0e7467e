// The database's own floor under each report: one bare SQL statement on
// the same file that computes the same figures with SQLite's built-in
// aggregates (a GROUP BY over the lessons and their attendances, the
// groups joined to their names), every row stepped through and every
// column read. A summary's floor is the cheapest of several shapes of that
// statement. What a report
// takes beyond its floor is what the program adds: its own aggregates, the
// texts, the grid and the sort.
#pragma once

#include "Records.h"
#include "Reportsums.h"

#include <QVector>
#include <functional>

class velmoDatabase;

struct FloorResult {
    int rows = 0;      // result rows (groups or lessons)
    double amount = 0; // the sum of the amounts, to compare with the report
};

enum class SummaryKind { Course, Teacher, Student };

// One shape of bare SQL statement computing a summary's figures.
struct FloorShape {
    QString name;
    std::function<FloorResult(velmoDatabase&, ReportRange)> run;
};

// The shapes a summary's floor is taken from: the cheapest of them on the
// centre at hand is the floor.
QVector<FloorShape> SummaryFloorShapes(SummaryKind kind);
FloorResult CourseDetailFloor(velmoDatabase& db, ReportRange range, Reference<Course> course);
FloorResult StudentDetailFloor(velmoDatabase& db, ReportRange range, Reference<Student> student);
// The rows of the timetable: one per enrolled student of the running courses.
FloorResult TimetableFloor(velmoDatabase& db, Reference<Teacher> teacher, dbDateTime now);
// Deletes the lessons without attendance and commits; returns how many.
int RemovalFloor(velmoDatabase& db);

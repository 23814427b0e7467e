// A deterministic demonstration centre: teachers, students with Chinese
// names, courses with their enrolments, and weekly lessons with attendance.
// The same size always gives the same records.
#pragma once

#include "Records.h"

class velmoDatabase;

struct DemoSize {
    int teachers = 4;
    int students = 24;
    int courses = 6;
    int studentsPerCourse = 6;
    int weeksPerCourse = 14; // lessons held per course
    int termWeeks = 20;      // weeks from a course's start to its completion
    int years = 0;           // span over which course starts are spread (0: one week)
    QString centreName = "明德補習社";
    dbDateTime firstDay = 0; // 00:00 local of the first possible lesson day
};

// The small set for screenshots and trying the program out.
DemoSize SmallDemo();
// A large centre: 3,000 students, 150 teachers, 600 courses of about 15,
// five years of weekly lessons (about 60,000) and 900,000 attendances.
DemoSize LargeDemo();
// The same centre scale times as large: as many times the teachers,
// students and courses (so the lessons and attendances) over the same years.
DemoSize ScaledDemo(DemoSize size, int scale);

struct DemoCounts {
    int teachers = 0, students = 0, courses = 0, lessons = 0, attendances = 0;
};

// Writes the centre into an open, empty database, committing in batches.
// Lessons and their attendances are recorded in the order of their dates.
DemoCounts GenerateDemo(velmoDatabase& db, const DemoSize& size);

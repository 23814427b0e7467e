// The enrolment of a course is its ordered array of students. Both
// enrolment windows put a new student before the first enrolled student
// with a greater number, so the array stays in ascending number order.
#pragma once

#include "Records.h"

#include <QVector>

struct EnrolledStudent {
    Reference<Student> ref;
    qint32 id = 0;
    QString chineseName;
};

// The students of the course in the order of its array (one query).
QVector<EnrolledStudent> EnrolledStudents(Reference<Course> course);

// Where the student goes into the course's array: before the first element
// whose student has a greater number, else at the end. -1 when the student
// is already in the array.
int EnrolmentPosition(Reference<Course> courseRef, const QVector<Reference<Student>>& students,
                      Reference<Student> student, qint32 studentId);

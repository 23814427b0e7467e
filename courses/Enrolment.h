// The enrolment of a course is its ordered array of students. Both
// enrolment windows put a new student before the first enrolled student
// with a greater number, so the array stays in ascending number order.
#pragma once

#include "Records.h"

#include <QVector>

#include <optional>

class QWidget;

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

// A student just put into a course: where in the course's array, and both
// records as they now stand.
struct NewEnrolment {
    int position = 0;
    Student student;
    Course course;
};

// Puts the student into the course's array at its place and commits. When
// the student is already enrolled nothing changes and a message over
// `owner` says so; when either record is gone nothing changes either.
std::optional<NewEnrolment> EnrolStudent(Reference<Course> courseRef, Reference<Student> studentRef,
                                         QWidget* owner);

// Takes the student out of the course's array and commits.
void UnenrolStudent(Reference<Course> courseRef, Reference<Student> studentRef);

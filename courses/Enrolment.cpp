#include "Enrolment.h"

#include "Velmodatabase.h"

#include <QHash>

QVector<EnrolledStudent> EnrolledStudents(Reference<Course> course) {
    SQLite::Statement q = Database().query(
        "SELECT Student.oid, Student.id, Student.chineseName FROM Course_students JOIN Student "
        "ON Student.oid = Course_students.student WHERE Course_students.course = ? ORDER BY "
        "Course_students.position",
        {course.oid});
    QVector<EnrolledStudent> out;
    while (q.executeStep())
        out.push_back({Reference<Student>(q.getColumn(0).getInt64()), q.getColumn(1).getInt(),
                       QString::fromUtf8(q.getColumn(2).getText())});
    return out;
}

int EnrolmentPosition(Reference<Course> courseRef, const QVector<Reference<Student>>& students,
                      Reference<Student> student, qint32 studentId) {
    QHash<qint64, qint32> numbers;
    for (const EnrolledStudent& s : EnrolledStudents(courseRef))
        numbers.insert(s.ref.oid, s.id);
    int position = -1;
    for (int i = 0; i < students.size(); ++i) {
        if (students[i] == student)
            return -1;
        if (position < 0 && studentId < numbers.value(students[i].oid))
            position = i;
    }
    return position < 0 ? static_cast<int>(students.size()) : position;
}

#include "Enrolment.h"

#include "Messageboxes.h"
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

std::optional<NewEnrolment> EnrolStudent(Reference<Course> courseRef, Reference<Student> studentRef,
                                         QWidget* owner) {
    velmoDatabase& db = Database();
    try {
        const std::optional<Student> student = db.get(studentRef);
        velmoCursor<Course> c;
        if (!student || !c.at(courseRef)) {
            db.rollback();
            return std::nullopt;
        }
        const int position = EnrolmentPosition(courseRef, c->students, studentRef, student->id);
        if (position < 0) {
            db.rollback();
            InfoBox(QString::number(student->id) + " " + student->chineseName + " 已加入在列表上.",
                    owner);
            return std::nullopt;
        }
        c->students.insert(position, studentRef);
        c.update();
        db.commit();
        return NewEnrolment{position, *student, c.get()};
    } catch (...) {
        db.rollback();
        throw;
    }
}

void UnenrolStudent(Reference<Course> courseRef, Reference<Student> studentRef) {
    velmoDatabase& db = Database();
    try {
        velmoCursor<Course> c;
        if (c.at(courseRef) && c->students.removeOne(studentRef))
            c.update();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

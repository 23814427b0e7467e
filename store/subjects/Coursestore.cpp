#include "Coursestore.h"

#include "Recordchanges.h"
#include "Staffsession.h"

#include "Cp950.h"
#include "Writetransaction.h"

#include <QHash>

namespace {

QString Text(const velmoColumn& column) {
    return QString::fromUtf8(column.getText());
}

// The condition of the list: every typed text is a parameter, so quotes,
// "%" and "_" are taken literally.
struct Condition {
    QString text;
    QVariantList params;

    void add(const QString& test, const QVariantList& values) {
        text += text.isEmpty() ? "WHERE " : " AND ";
        text += test;
        params += values;
    }
};

} // namespace

CourseStore::CourseStore(velmoDatabase& db) : db_(db) {}

QVector<CourseRow> CourseStore::courseRows(const std::string& condition,
                                           const QVariantList& params) {
    return Read(db_, [&] {
        velmoStatement q = db_.query(
            "SELECT Course.oid, Course.code, Course.title, Teacher.id, Teacher.chineseName, "
            "Course.startTime, Course.hours, Course.hourlyRate FROM Course LEFT JOIN Teacher ON "
            "Teacher.oid = Course.teacher " +
                condition,
            params);
        QVector<CourseRow> rows;
        while (q.executeStep()) {
            CourseRow row;
            row.ref = Reference<Course>(q.getColumn(0).getInt64());
            row.code = Text(q.getColumn(1));
            row.title = Text(q.getColumn(2));
            if (!q.getColumn(3).isNull()) {
                row.teacherId = q.getColumn(3).getInt();
                row.teacherName = Text(q.getColumn(4));
            }
            row.startTime = q.getColumn(5).getInt64();
            row.hours = static_cast<float>(q.getColumn(6).getDouble());
            row.hourlyRate = static_cast<float>(q.getColumn(7).getDouble());
            rows.push_back(row);
        }
        return rows;
    });
}

QVector<CourseRow> CourseStore::list(const CourseFilter& filter) {
    Condition where;
    if (filter.notCompleteOnly)
        where.add("Course.completeDate > ?", {filter.now});
    const QString code = filter.code.trimmed();
    if (!code.isEmpty())
        where.add("substr(Course.code, 1, ?) = ?", {int(code.toUcs4().size()), code});
    const QString title = filter.title.trimmed();
    if (!title.isEmpty())
        where.add("instr(Course.title, ?) > 0", {title});
    QVector<CourseRow> rows =
        courseRows((where.text + " ORDER BY Course.oid").toStdString(), where.params);
    if (filter.order == CourseOrder::ByTitle)
        SortByCp950(rows, [](const CourseRow& r) { return r.title; });
    else
        SortByCp950(rows, [](const CourseRow& r) { return r.code; });
    return rows;
}

QVector<CourseRow> CourseStore::coursesOf(Reference<Student> student) {
    QVector<CourseRow> rows =
        courseRows("WHERE Course.oid IN (SELECT course FROM Course_students WHERE student = ?) "
                   "ORDER BY Course.oid",
                   {student.oid});
    SortByCp950(rows, [](const CourseRow& r) { return r.code; });
    return rows;
}

bool CourseStore::codeTakenNow(const QString& code) {
    return db_.scalar("SELECT 1 FROM Course WHERE code = ? LIMIT 1", {code}).isValid();
}

bool CourseStore::codeTaken(const QString& code) {
    return Read(db_, [&] { return codeTakenNow(code); });
}

std::optional<Course> CourseStore::read(Reference<Course> ref) {
    if (!ref)
        return std::nullopt;
    return Read(db_, [&] { return db_.get(ref); });
}

// The code is checked before it is written, and refused again by the
// database's own rule when another desk stored it in between.
CourseSaved CourseStore::add(const Course& course) {
    try {
        return Write(db_, [&]() -> CourseSaved {
            if (codeTakenNow(course.code))
                return {CodeTaken, {}};
            return {QString(), db_.insert(course)};
        });
    } catch (const DuplicateRecord&) {
        return {CodeTaken, {}};
    }
}

CourseSaved CourseStore::change(Reference<Course> ref, const Course& course,
                                const std::optional<Course>& opened) {
    try {
        return Write(db_, [&]() -> CourseSaved {
            db_.lockRecord("Course", ref.oid);
            const std::optional<Course> stored = db_.get(ref);
            if (!stored)
                return {RecordGone, {}};
            if (opened) {
                const QStringList changed = ChangedFields(*opened, *stored);
                if (!changed.isEmpty())
                    return {ChangedElsewhereRefusal(changed), {}, stored};
            }
            if (course.code != stored->code && codeTakenNow(course.code))
                return {CodeTaken, {}};
            Course changed = course;
            changed.students = stored->students;
            db_.update(ref, changed);
            return {QString(), ref};
        });
    } catch (const DuplicateRecord&) {
        return {CodeTaken, {}};
    }
}

void CourseStore::remove(Reference<Course> ref) {
    StaffSession::Require(Act::DeleteCourse);
    Write(db_, [&] {
        // The lessons take their attendance records with them; the course
        // takes its enrolment.
        db_.execute("DELETE FROM ClassTake WHERE course = ?", {ref.oid});
        db_.remove(ref);
    });
}

QVector<EnrolledStudent> CourseStore::enrolled(Reference<Course> course) {
    return Read(db_, [&] {
        velmoStatement q = db_.query(
            "SELECT Student.oid, Student.id, Student.chineseName FROM Course_students JOIN "
            "Student ON Student.oid = Course_students.student WHERE Course_students.course = ? "
            "ORDER BY Course_students.position",
            {course.oid});
        QVector<EnrolledStudent> out;
        while (q.executeStep())
            out.push_back({Reference<Student>(q.getColumn(0).getInt64()), q.getColumn(1).getInt(),
                           Text(q.getColumn(2))});
        return out;
    });
}

// Before the first element whose student has a greater number, else at the
// end; -1 when the student is already in the course.
int CourseStore::enrolmentPosition(Reference<Course> course,
                                   const QVector<Reference<Student>>& students,
                                   Reference<Student> student, qint32 studentId) {
    QHash<qint64, qint32> numbers;
    for (const EnrolledStudent& s : enrolled(course))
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

Enrolment CourseStore::enrol(Reference<Course> courseRef, Reference<Student> studentRef) {
    return Write(db_, [&] {
        // The course's list is read and written while no other desk may
        // change it, so two enrolments at once both stay.
        db_.lockRecord("Course", courseRef.oid);
        Enrolment result;
        const std::optional<Student> student = db_.get(studentRef);
        std::optional<Course> course = db_.get(courseRef);
        if (!student || !course) {
            result.refusal = RecordGone;
            return result;
        }
        const int position =
            enrolmentPosition(courseRef, course->students, studentRef, student->id);
        if (position < 0) {
            result.refusal =
                QString::number(student->id) + " " + student->chineseName + " 已加入在列表上.";
            return result;
        }
        course->students.insert(position, studentRef);
        db_.saveStudents(courseRef, course->students);
        result.position = position;
        result.student = *student;
        result.course = *course;
        return result;
    });
}

bool CourseStore::unenrol(Reference<Course> courseRef, Reference<Student> studentRef) {
    return Write(db_, [&] {
        db_.lockRecord("Course", courseRef.oid);
        std::optional<Course> course = db_.get(courseRef);
        if (!course || !course->students.removeOne(studentRef))
            return false;
        db_.saveStudents(courseRef, course->students);
        return true;
    });
}

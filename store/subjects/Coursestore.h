// The courses: the searched list, the code rule, adding, changing and
// removing a course (with its lessons), and the enrolment, a course's
// students kept in ascending order of their numbers, seen from the course
// and from the student. Every change runs inside one write transaction;
// refusals come back as texts (empty = done), database faults as
// velmoError.
#pragma once

#include "Records.h"
#include "Velmodatabase.h"

#include <QString>
#include <QVector>

#include <optional>

enum class CourseOrder { ByCode, ByTitle };

// The search of the course list: the code matches from its start, the
// title anywhere (both taken literally); with notCompleteOnly only the
// courses whose completion is after `now` are listed.
struct CourseFilter {
    QString code;
    QString title;
    bool notCompleteOnly = false;
    dbDateTime now = NeverSet;
    CourseOrder order = CourseOrder::ByCode;
};

// One listed course with its teacher's number and name (none when the
// course has no teacher).
struct CourseRow {
    Reference<Course> ref;
    QString code;
    QString title;
    std::optional<qint32> teacherId;
    QString teacherName;
    dbDateTime startTime = NeverSet;
    float hours = 0;
    float hourlyRate = 0;
};

struct EnrolledStudent {
    Reference<Student> ref;
    qint32 id = 0;
    QString chineseName;
};

// What adding or changing a course came to: a refusal ("編號已存在", or
// that the course is gone), or the stored course's reference.
struct CourseSaved {
    QString refusal;
    Reference<Course> ref;
    // The course as stored now, when another desk changed it since the
    // form opened (the refusal names the fields).
    std::optional<Course> current = std::nullopt;
};

// A student put into a course: where in the course's students, and both
// records as they now stand; or the refusal (already enrolled, or one of
// the two is gone) with nothing changed.
struct Enrolment {
    QString refusal;
    int position = -1;
    Student student;
    Course course;
};

class CourseStore {
public:
    explicit CourseStore(velmoDatabase& db = Database());

    static inline const QString CodeTaken = "編號已存在";
    static inline const QString RecordGone = "這記錄已被刪除.";

    QVector<CourseRow> list(const CourseFilter& filter);
    bool codeTaken(const QString& code);
    std::optional<Course> read(Reference<Course> ref);

    // Stores a new course unless its code is taken.
    CourseSaved add(const Course& course);
    // Stores the changed fields of the course; a new code must not be
    // taken, its own code always passes. The students stay as stored.
    // Given the course as the form read it (`opened`), a change another
    // desk made since is refused, naming its fields (Recordchanges.h).
    CourseSaved change(Reference<Course> ref, const Course& course,
                       const std::optional<Course>& opened = std::nullopt);
    // Removes the course with every lesson held for it (and their
    // attendance records), all or nothing.
    void remove(Reference<Course> ref);

    // The students of the course in the order of its enrolment.
    QVector<EnrolledStudent> enrolled(Reference<Course> course);
    // The courses the student is enrolled in, by code.
    QVector<CourseRow> coursesOf(Reference<Student> student);
    // Puts the student into the course before the first enrolled student
    // with a greater number (else at the end); refuses a student already
    // enrolled with "<number> <name> 已加入在列表上.".
    Enrolment enrol(Reference<Course> course, Reference<Student> student);
    // Takes the student out of the course; false when the student was no
    // longer in it (another desk took them out first).
    bool unenrol(Reference<Course> course, Reference<Student> student);

private:
    bool codeTakenNow(const QString& code);
    QVector<CourseRow> courseRows(const std::string& condition, const QVariantList& params);
    int enrolmentPosition(Reference<Course> course, const QVector<Reference<Student>>& students,
                          Reference<Student> student, qint32 studentId);

    velmoDatabase& db_;
};

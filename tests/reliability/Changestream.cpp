/*
 * Runs a numbered stream of changes in two ways so that a crash test can compare them. One way
 * commits each change to the database and the other applies it to a CentreState held in memory.
 * ReadState rebuilds a CentreState from the tables, and Difference compares it with the one from
 * memory. Both ApplyChange overloads must make the same choices for each n % 4, and every row one
 * of them touches must have been made by an earlier change. For example, at n = 23 the change
 * marks lesson 22 absent, removes lesson 14 and removes student 4.
 */
#include "Changestream.h"

#include "Records.h"
#include "Velmodatabase.h"

#include <QStringList>

#include <set>

namespace {

QString studentName(int number) {
    return QString("學生%1").arg(number);
}
// The result is always a whole number plus a half, for example n = 10 gives 3 + 0.5 = 3.5. That
// value survives the cast to float in the database path exactly, so it compares equal to the
// double kept in memory.
double lessonHours(int n) {
    return n % 7 + 0.5;
}

// Renders map keys for differingEntries. This overload covers lesson dates, and the pair overload
// renders attendance keys as "date/student".
QString showKey(qint64 k) {
    return QString::number(k);
}
QString showKey(const std::pair<qint64, int>& k) {
    return QString("%1/%2").arg(k.first).arg(k.second);
}

Reference<Student> studentNumbered(velmoDatabase& db, int number) {
    return Reference<Student>(
        db.scalar("SELECT oid FROM Student WHERE id = ?", {number}).toLongLong());
}

Reference<ClassTake> lessonDated(velmoDatabase& db, qint64 date) {
    return Reference<ClassTake>(
        db.scalar("SELECT oid FROM ClassTake WHERE transDate = ?", {date}).toLongLong());
}

// Skips the insert when no student has that number. This matches the students.count() checks in
// the in-memory overload, for example the early lessons, where n - 6 is below the first student's
// number.
void addAttendance(velmoDatabase& db, Reference<ClassTake> lesson, int number, qint8 status) {
    const Reference<Student> student = studentNumbered(db, number);
    if (student.isNull())
        return;
    Attendance a;
    a.status = status;
    a.student = student;
    a.classTake = lesson;
    db.insert(a);
}

} // namespace

void ApplyChange(int n, velmoDatabase& db) {
    switch (n % 4) {
    case 0: {
        Student s;
        s.id = n;
        s.chineseName = studentName(n);
        s.remark = "新";
        db.insert(s);
        break;
    }
    case 1: {
        velmoCursor<Student> c(db);
        // n - 1 is a multiple of 4 here, so it is always the number of a student added by a case 0
        // change. The update happens only when exactly one row matches.
        if (c.select("WHERE id = ?", {n - 1}) == 1) {
            c->remark = QString("改%1").arg(n);
            c.update();
        }
        break;
    }
    case 2: {
        ClassTake lesson;
        lesson.transDate = n;
        lesson.hours = static_cast<float>(lessonHours(n));
        const Reference<ClassTake> ref = db.insert(lesson);
        // Both n - 2 and n - 6 are multiples of 4, so they are student numbers. This pairs with
        // the lesson numbered n added just above.
        addAttendance(db, ref, n - 2, Present);
        addAttendance(db, ref, n - 6, OnLeave);
        break;
    }
    case 3: {
        // n - 1 and n - 9 are lesson dates, because both are 2 mod 4, and n - 19 is 0 mod 4, a
        // student number. At n = 23 these are lesson 22, lesson 14 and student 4. Student 4's
        // attendances belong to lessons 6 and 10, which were removed at n = 15 and n = 19.
        if (const Reference<ClassTake> last = lessonDated(db, n - 1)) {
            velmoCursor<Attendance> c(db);
            c.select("WHERE classTake = ?", {last.oid});
            for (bool more = c.first(); more; more = c.next()) {
                c->status = Absent;
                c.update();
            }
        }
        if (const Reference<ClassTake> old = lessonDated(db, n - 9))
            db.remove(old);
        if (const Reference<Student> gone = studentNumbered(db, n - 19))
            db.remove(gone);
        break;
    }
    }
}

void ApplyChange(int n, CentreState& state) {
    switch (n % 4) {
    case 0:
        state.students[n] = {studentName(n), "新"};
        break;
    case 1:
        // This uses the same n - 1 student as the database path. The remark is only changed when
        // that student still exists.
        if (auto it = state.students.find(n - 1); it != state.students.end())
            it->second.second = QString("改%1").arg(n);
        break;
    case 2:
        state.lessons[n] = lessonHours(n);
        if (state.students.count(n - 2))
            state.attendances[{n, n - 2}] = Present;
        if (state.students.count(n - 6))
            state.attendances[{n, n - 6}] = OnLeave;
        break;
    case 3:
        for (auto& [key, status] : state.attendances)
            if (key.first == n - 1)
                status = Absent;
        // Attendances of a lesson are dropped only when the lesson itself was present. The
        // expected state therefore never has orphans. Any Attendance row that the database removal
        // leaves behind shows up as a difference in orphanAttendances.
        if (state.lessons.erase(n - 9))
            std::erase_if(state.attendances, [n](const auto& a) { return a.first.first == n - 9; });
        // No attendance is erased with the student. By this point, both lessons that referred to
        // this student are gone.
        state.students.erase(n - 19);
        break;
    }
}

CentreState ReadState(velmoDatabase& db) {
    CentreState state;
    velmoStatement s = db.query("SELECT id, chineseName, remark FROM Student");
    while (s.executeStep())
        state.students[s.getColumn(0).getInt()] = {columnText(s, 1), columnText(s, 2)};
    velmoStatement l = db.query("SELECT transDate, hours FROM ClassTake");
    while (l.executeStep())
        state.lessons[l.getColumn(0).getInt64()] = l.getColumn(1).getDouble();
    velmoStatement a = db.query("SELECT c.transDate, s.id, a.status FROM Attendance a "
                                   "JOIN ClassTake c ON c.oid = a.classTake "
                                   "JOIN Student s ON s.oid = a.student");
    // The inner JOINs keep only attendances whose lesson and student still exist.
    while (a.executeStep())
        state.attendances[{a.getColumn(0).getInt64(), a.getColumn(1).getInt()}] =
            a.getColumn(2).getInt();
    // Orphans are the total Attendance rows minus the rows that survived both JOINs. For example,
    // 12 rows with 10 joined gives 2.
    state.orphanAttendances =
        db.scalar("SELECT count(*) FROM Attendance").toInt() - int(state.attendances.size());
    return state;
}

namespace {

// The keys of two maps whose entries differ, as "key: expected / found".
template <typename Map, typename Show>
QStringList differingEntries(const QString& what, const Map& expected, const Map& actual,
                             Show show) {
    // Rendered values are compared as strings, so lessons are compared through QString::number. A
    // key missing on one side renders as "none", for example "lesson 14: none / 5.5".
    QStringList out;
    auto entry = [&show](const Map& m, const typename Map::key_type& k) {
        auto it = m.find(k);
        return it == m.end() ? QString("none") : show(it->second);
    };
    // A sorted union of both key sets, so each key is reported once and in order, whichever side
    // it is missing from.
    std::set<typename Map::key_type> keys;
    for (const auto& e : expected)
        keys.insert(e.first);
    for (const auto& e : actual)
        keys.insert(e.first);
    for (const auto& k : keys)
        if (entry(expected, k) != entry(actual, k))
            out << QString("%1 %2: %3 / %4")
                       .arg(what, showKey(k), entry(expected, k), entry(actual, k));
    return out;
}

} // namespace

QString Difference(const CentreState& expected, const CentreState& actual) {
    QStringList out;
    out << differingEntries("student", expected.students, actual.students,
                            [](const auto& v) { return v.first + " " + v.second; });
    out << differingEntries("lesson", expected.lessons, actual.lessons,
                            [](double h) { return QString::number(h); });
    out << differingEntries("attendance", expected.attendances, actual.attendances,
                            [](int status) { return QString::number(status); });
    // Only the found count is reported, because the expected count is 0 whenever the expected
    // state comes from ApplyChange.
    if (expected.orphanAttendances != actual.orphanAttendances)
        out << QString("orphan attendances: %1").arg(actual.orphanAttendances);
    return "expected / found: " + out.join("; ");
}

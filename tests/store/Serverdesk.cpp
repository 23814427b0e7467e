// One desk of a centre on a server, working as the office does: adding
// students under the proposed number, courses, enrolments, opening the
// day's lesson of a course and taking attendance, recording payments,
// deleting students. Several run at once against the same records; each
// prints what it stored, so that the test can add them up.
//
//   velmo_serverdesk <data folder> <seed> <actions>
// Prints "students <added> <deleted> payments <n> refused <n>", then the
// slowest action and the median one in seconds on a second line; exits 1
// on anything but a refusal in the user's words.
#include "Coursestore.h"
#include "Datetime.h"
#include "Feesstore.h"
#include "Lessonstore.h"
#include "Peoplestore.h"
#include "Velmodatabase.h"
#include "Velmoerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <random>

namespace {

struct Tally {
    int added = 0;
    int deleted = 0;
    int payments = 0;
    int refused = 0;
};

template <typename R> R pick(std::mt19937& random, const QVector<R>& from) {
    return from[std::uniform_int_distribution<int>(0, from.size() - 1)(random)];
}

QVector<Reference<Student>> students() {
    QVector<Reference<Student>> out;
    for (const auto& row : PeopleStore().list<Student>({}))
        out << row.ref;
    return out;
}

QVector<Reference<Course>> courses() {
    QVector<Reference<Course>> out;
    for (const auto& row : CourseStore().list({}))
        out << row.ref;
    return out;
}

void addStudent(Tally& tally, int seed, int i) {
    Student s;
    s.id = PeopleStore().proposedNumber<Student>().value_or(1);
    s.chineseName = QString("學生%1-%2").arg(seed).arg(i);
    const PersonSaved<Student> saved = PeopleStore().add(s);
    if (saved.refusal.isEmpty())
        ++tally.added;
    else
        ++tally.refused;
}

void addCourse(Tally& tally, std::mt19937& random) {
    Course c;
    // Few codes, so that desks often propose the same one.
    c.code = QString("C%1").arg(std::uniform_int_distribution<int>(1, 12)(random));
    c.title = "課程 " + c.code;
    c.hours = 1.5f;
    c.hourlyRate = 120;
    c.startTime = ToDbDateTime(QDateTime(QDate(2026, 9, 1), QTime(16, 0)));
    c.completeDate = ToDbDateTime(QDateTime(QDate(2027, 7, 1), QTime(0, 0)));
    if (!CourseStore().add(c).refusal.isEmpty())
        ++tally.refused;
}

void enrol(Tally& tally, std::mt19937& random) {
    const auto cs = courses();
    const auto ss = students();
    if (cs.isEmpty() || ss.isEmpty())
        return;
    if (!CourseStore().enrol(pick(random, cs), pick(random, ss)).refusal.isEmpty())
        ++tally.refused;
}

void takeAttendance(Tally& tally, std::mt19937& random) {
    const auto cs = courses();
    const auto ss = students();
    if (cs.isEmpty() || ss.isEmpty())
        return;
    const QDate day = QDate(2026, 10, 1).addDays(std::uniform_int_distribution<int>(0, 4)(random));
    const auto lesson = LessonStore().lessonOfDay(pick(random, cs), day);
    if (lesson && !LessonStore().addStudent(lesson->ref, pick(random, ss)).isEmpty())
        ++tally.refused;
}

void pay(Tally& tally, std::mt19937& random) {
    const auto ss = students();
    if (ss.isEmpty())
        return;
    PaymentEntry entry;
    entry.student = pick(random, ss);
    entry.payDate = ToDbDateTime(QDateTime(QDate(2026, 10, 2), QTime(10, 0)));
    entry.amountText = "100";
    entry.method = PaymentMethods().first();
    if (FeesStore().recordPayment(entry).refusal.isEmpty())
        ++tally.payments;
    else
        ++tally.refused;
}

void removeStudent(Tally& tally, std::mt19937& random) {
    const auto ss = students();
    if (ss.isEmpty())
        return;
    if (PeopleStore().remove(pick(random, ss)).isEmpty())
        ++tally.deleted;
    else
        ++tally.refused;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    velmoDatabase& db = Database();
    db.databaseFolder = QString::fromLocal8Bit(argv[1]);
    if (!db.open("Tavelin")) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    const int seed = std::atoi(argv[2]);
    const int actions = std::atoi(argv[3]);
    std::mt19937 random(static_cast<unsigned>(seed));
    Tally tally;
    std::vector<double> seconds;
    QElapsedTimer clock;
    for (int i = 0; i < actions; ++i) {
        clock.start();
        try {
            switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
            case 1:
            case 2:
                addStudent(tally, seed, i);
                break;
            case 3:
                addCourse(tally, random);
                break;
            case 4:
            case 5:
                enrol(tally, random);
                break;
            case 6:
            case 7:
                takeAttendance(tally, random);
                break;
            case 8:
                pay(tally, random);
                break;
            default:
                removeStudent(tally, random);
            }
        } catch (const velmoError& e) {
            // A refusal by the database's rules (a record another desk
            // removed or still uses, a wait that ran out) comes as a
            // message in the user's words; anything else is a fault.
            const QString first = e.message().section('\n', 0, 0);
            if (!first.contains("記錄") && !first.contains("稍後再試")) {
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
                return 1;
            }
            ++tally.refused;
        }
        seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("students %d %d payments %d refused %d\n", tally.added, tally.deleted,
                tally.payments, tally.refused);
    if (!seconds.empty())
        std::printf("slowest %.4f median %.4f\n", seconds.back(), seconds[seconds.size() / 2]);
    return 0;
}

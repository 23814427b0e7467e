// The report windows' calls into the store: reads that hold nothing after
// them, the records a detail is headed with, and the clean-up of lessons
// without attendance as one whole change.
#include "Reportfixture.h"
#include "Reportsums.h"
#include "Storetestsupport.h"
#include "Velmoerror.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QtTest>
#include <functional>

class TestReportStore : public QObject {
    Q_OBJECT
private slots:
    void readsHoldNoTransaction();
    void readsGoOnWhileAnotherProgramWrites();
    void headingRecords();
    void removalTakesOnlyLessonsWithoutAttendance();
    void removalOnAHeldDatabaseKeepsEveryLesson();
};

namespace {

ReportRange March() {
    return {MarchLessons::from(), MarchLessons::till()};
}

int Lessons() {
    return Database().scalar("SELECT count(*) FROM ClassTake").toInt();
}

// Every read the report windows make, with a figure to check it ran.
QVector<std::pair<const char*, std::function<int(const MarchLessons&)>>> Reads() {
    return {
        {"course sums", [](auto&) { return ReportStore().sumByCourse(March()).totals.people; }},
        {"teacher sums", [](auto&) { return ReportStore().sumByTeacher(March()).totals.people; }},
        {"student sums",
         [](auto&) { return ReportStore().sumByStudent(March()).totals.attendances; }},
        {"course detail", [](auto& m) { return ReportStore().courseDetail(March(), m.a1).people; }},
        {"student detail",
         [](auto& m) { return int(ReportStore().studentDetail(March(), m.s9).rows.size()); }},
        {"teacher detail",
         [](auto& m) { return ReportStore().teacherDetail(March(), m.t1).people; }},
    };
}

} // namespace

void TestReportStore::readsHoldNoTransaction() {
    FreshDatabase fresh;
    MarchLessons m;
    const int expected[] = {5, 5, 5, 3, 3, 4};
    int i = 0;
    for (const auto& [name, read] : Reads()) {
        QCOMPARE(read(m), expected[i++]);
        QVERIFY2(!Database().inTransaction(), name);
    }
    QVERIFY(ReportStore().teacherTimetable(m.t1, At(2026, 3, 1)).isEmpty());
    QVERIFY(!Database().inTransaction());
}

void TestReportStore::readsGoOnWhileAnotherProgramWrites() {
    FreshDatabase fresh;
    MarchLessons m;
    SQLite::Database other((fresh.folder() + "/Tavelin.vel").toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    for (const auto& [name, read] : Reads())
        QVERIFY2(read(m) > 0, name);
    other.exec("ROLLBACK");
}

void TestReportStore::headingRecords() {
    FreshDatabase fresh;
    MarchLessons m;
    const ReportStore store;
    QCOMPARE(store.record(m.a10)->code, QString("A10"));
    QCOMPARE(store.record(m.s3)->chineseName, QString("王五"));
    QCOMPARE(store.record(m.t2)->id, 2);
    QVERIFY(!store.record(Reference<Course>()));
    QVERIFY(!store.record(Reference<Student>(9999)));
    QVERIFY(!store.record(Reference<Teacher>()));
    QVERIFY(!Database().inTransaction());
}

void TestReportStore::removalTakesOnlyLessonsWithoutAttendance() {
    FreshDatabase fresh;
    MarchLessons m;
    const auto empty1 = AddLesson(m.a1, m.t1, At(2026, 3, 6, 10), 100, 2);
    const auto empty2 = AddLesson(m.a10, m.t2, At(2026, 3, 7, 10), 80, 1);
    Database().commit();
    QCOMPARE(ReportStore().removeLessonsWithoutAttendance(), 2);
    QVERIFY(!Database().inTransaction());
    QVERIFY(!Database().get(empty1) && !Database().get(empty2));
    QCOMPARE(Lessons(), 4);
    QCOMPARE(ReportStore().removeLessonsWithoutAttendance(), 0);
}

void TestReportStore::removalOnAHeldDatabaseKeepsEveryLesson() {
    FreshDatabase fresh;
    MarchLessons m;
    AddLesson(m.a1, m.t1, At(2026, 3, 6, 10), 100, 2);
    Database().commit();
    {
        SQLite::Database other((fresh.folder() + "/Tavelin.vel").toStdString(),
                               SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        QElapsedTimer clock;
        clock.start();
        try {
            ReportStore().removeLessonsWithoutAttendance();
            QFAIL("a held database was changed");
        } catch (const velmoError& e) {
            QVERIFY2(e.message().contains("另一個程式"), qPrintable(e.message()));
        }
        QVERIFY(clock.elapsed() < 10000);
        other.exec("ROLLBACK");
    }
    QVERIFY(!Database().inTransaction());
    QCOMPARE(Lessons(), 5);
}

QTEST_GUILESS_MAIN(TestReportStore)
#include "Tst_reportstore.moc"

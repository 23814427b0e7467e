// Enrolment by course and by student: the order of the course's array,
// the duplicate refusals, removal, the choosers kept for the whole window,
// and the same enrolment seen from both sides.
#include "Coursefixtures.h"
#include "Coursestore.h"
#include "Otherdesks.h"
#include "Peoplestore.h"
#include "Platformseams.h"
#include "Stringgrid.h"
#include "Tcourselistform.h"
#include "Tenrollform.h"
#include "Tstudentenrollform.h"
#include "Tstudentlistform.h"
#include "Velmodatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Another desk's change as this desk hears it (on a server, within a
// second of its commit).
void OtherDeskChanged() {
    emit OtherDesks::instance().changed();
}

// A key on a window that is active again after its last modal child.
void Press(QWidget* window, Qt::Key key) {
    QApplication::setActiveWindow(window);
    PressKey(window, key);
}

QVector<Reference<Student>> Enrolled(Reference<Course> course) {
    const auto c = Database().get(course);
    Database().commit();
    return c ? c->students : QVector<Reference<Student>>{};
}

struct People {
    Reference<Teacher> teacher = AddTeacher(7, "李老師");
    Reference<Student> s10 = AddStudent(10, "陳十");
    Reference<Student> s20 = AddStudent(20, "陳二十");
    Reference<Student> s30 = AddStudent(30, "陳三十");
};

} // namespace

class TestEnrolment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterListChoosers(); }
    void byCourseKeepsNumberOrder();
    void byCourseRefusesEnrolledStudent();
    void byCourseRemoves();
    void studentChooserKeepsItsSearch();
    void byStudentListsByCodeAndAppends();
    void byStudentRefusesAndWithdraws();
    void courseChooserKeepsClearedBox();
    void byCourseFollowsOtherDesks();
    void byStudentFollowsOtherDesks();
};

void TestEnrolment::byCourseKeepsNumberOrder() {
    FreshDatabase db;
    People p;
    const auto c1 = AddTermCourse("C1", "英文", p.teacher);
    TEnrollForm w(nullptr);
    QCOMPARE(w.windowTitle(), QString("課堂登記表格"));
    QCOMPARE(w.count->text(), QString("學生人數: 0"));
    QVERIFY(!w.insertAction->isEnabled() && !w.deleteAction->isEnabled());
    ShowActive(&w);
    ModalScript s;
    Press(&w, Qt::Key_F2); // nothing happens before a course is chosen
    QVERIFY(s.shown.isEmpty());

    s.then(ChooseRow(1, "C1"));
    ClickButton(w.selectClassButton);
    QCOMPARE(w.course->text(), QString("C1 英文"));
    QCOMPARE(w.teacher->text(), QString("7 李老師"));
    QCOMPARE(w.startTime->text(), QString("09:05"));
    QCOMPARE(w.hours->text(), QString("1.50"));
    QCOMPARE(w.hourlyRate->text(), QString("120.00"));
    QVERIFY(w.insertAction->isEnabled() && w.deleteAction->isEnabled());
    for (const char* id : {"30", "10", "20"}) {
        s.then(ChooseRow(1, id));
        Press(&w, Qt::Key_F2);
    }
    QCOMPARE(s.pending(), 0);
    QCOMPARE(s.messages, QStringList{});
    QVERIFY(!Database().inTransaction());
    QCOMPARE(Enrolled(c1), (QVector<Reference<Student>>{p.s10, p.s20, p.s30}));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"10", "20", "30"}));
    QCOMPARE(ColumnTexts(w.grid, 1), (QStringList{"陳十", "陳二十", "陳三十"}));
    QCOMPARE(w.count->text(), QString("學生人數: 3"));

    // Cancel only closes: the enrolment stays.
    Press(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(Enrolled(c1).size(), 3);
}

void TestEnrolment::byCourseRefusesEnrolledStudent() {
    FreshDatabase db;
    People p;
    const auto c1 = AddTermCourse("C1", "英文", p.teacher, At(2099, 1, 1), {p.s10, p.s30});
    TEnrollForm w(nullptr);
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "C1")).then(ChooseRow(1, "30")).ok();
    ClickButton(w.selectClassButton);
    QCOMPARE(w.count->text(), QString("學生人數: 2"));
    Press(&w, Qt::Key_F2);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(s.messages, QStringList{"30 陳三十 已加入在列表上."});
    QVERIFY(!Database().inTransaction());
    QCOMPARE(Enrolled(c1), (QVector<Reference<Student>>{p.s10, p.s30}));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"10", "30"}));
}

void TestEnrolment::byCourseRemoves() {
    FreshDatabase db;
    People p;
    const auto c1 = AddTermCourse("C1", "英文", p.teacher, At(2099, 1, 1), {p.s10, p.s20});
    AddLesson(c1, p.teacher, {p.s10, p.s20});
    TEnrollForm w(nullptr);
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "C1"));
    ClickButton(w.selectClassButton);

    w.grid->setRow(1);
    s.no();
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages, QStringList{"刪除 10 陳十?"});
    QCOMPARE(Enrolled(c1).size(), 2);

    s.yes().yes();
    Press(&w, Qt::Key_F3);
    QCOMPARE(Enrolled(c1), QVector<Reference<Student>>{p.s20});
    QCOMPARE(ColumnTexts(w.grid, 0), QStringList{"20"});
    QCOMPARE(w.count->text(), QString("學生人數: 1"));
    w.grid->setRow(1);
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages.last(), QString("刪除 20 陳二十?"));
    QCOMPARE(Enrolled(c1), QVector<Reference<Student>>{});
    QCOMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.count->text(), QString("學生人數: 0"));
    Press(&w, Qt::Key_F3); // nothing selected: silently nothing
    QCOMPARE(s.pending(), 0);
    QCOMPARE(Database().scalar("SELECT count(*) FROM Attendance").toInt(), 2);
    Database().commit();
}

void TestEnrolment::studentChooserKeepsItsSearch() {
    FreshDatabase db;
    People p;
    AddStudent(40, "林四十");
    const auto c1 = AddTermCourse("C1", "英文", p.teacher);
    TEnrollForm w(nullptr);
    ShowActive(&w);
    QDialog* chooser = w.studentChooser->window();
    QVERIFY(qobject_cast<TStudentListForm*>(chooser));
    ModalScript s;
    QStringList secondTime;
    s.then(ChooseRow(1, "C1"))
        .keys([](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>("chineseName");
            name->setFocus();
            TypeText(name, "林");
            QTest::keyClick(name, Qt::Key_Return);
            DoubleClickRow(d->findChild<StringGrid*>("grid"), 1);
        })
        .keys([&secondTime](QDialog* d) {
            secondTime << d->findChild<QLineEdit*>("chineseName")->text();
            secondTime << ColumnTexts(d->findChild<StringGrid*>("grid"), 1);
            PressKey(d, Qt::Key_Escape);
        });
    ClickButton(w.selectClassButton);
    Press(&w, Qt::Key_F2);
    Press(&w, Qt::Key_F2);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(w.studentChooser->window(), chooser);
    QCOMPARE(secondTime, (QStringList{"林", "40"}));
    QCOMPARE(ColumnTexts(w.grid, 0), QStringList{"40"});
    QCOMPARE(Enrolled(c1).size(), 1);
}

void TestEnrolment::byStudentListsByCodeAndAppends() {
    FreshDatabase db;
    People p;
    const auto b1 = AddTermCourse("B1", "數學", p.teacher);
    const auto a1 = AddTermCourse("A1", "英文", p.teacher);
    AddTermCourse("0A", "中文", p.teacher, At(2099, 1, 1), {p.s10, p.s30});

    // Enrolled through the enrolment by course: B1 first, then A1.
    {
        TEnrollForm byCourse(nullptr);
        ShowActive(&byCourse);
        ModalScript s;
        s.then(ChooseRow(1, "B1")).then(ChooseRow(1, "20"));
        ClickButton(byCourse.selectClassButton);
        Press(&byCourse, Qt::Key_F2);
        s.then(ChooseRow(1, "A1")).then(ChooseRow(1, "20"));
        ClickButton(byCourse.selectClassButton);
        Press(&byCourse, Qt::Key_F2);
        QCOMPARE(s.pending(), 0);
    }
    QCOMPARE(Enrolled(b1), QVector<Reference<Student>>{p.s20});
    QCOMPARE(Enrolled(a1), QVector<Reference<Student>>{p.s20});

    TStudentEnrollForm w(nullptr);
    QCOMPARE(w.windowTitle(), QString("學生登記表格"));
    QCOMPARE(w.count->text(), QString("課堂數量: 0"));
    QVERIFY(!w.insertAction->isEnabled() && !w.deleteAction->isEnabled());
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "20"));
    ClickButton(w.selectStudentButton);
    QCOMPARE(w.studentId->text(), QString("20"));
    QCOMPARE(w.studentName->text(), QString("陳二十"));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"A1", "B1"}));
    QCOMPARE(w.grid->rowTexts(1),
             (QStringList{"A1", "英文", "09:05", "1.50", "120.00", QString::number(a1.oid)}));
    QCOMPARE(w.count->text(), QString("課堂數量: 2"));

    // A new enrolment goes to the bottom until the student is chosen again.
    s.then(ChooseRow(1, "0A"));
    Press(&w, Qt::Key_F2);
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"A1", "B1", "0A"}));
    QCOMPARE(w.count->text(), QString("課堂數量: 3"));
    s.then(ChooseRow(1, "20"));
    ClickButton(w.selectStudentButton);
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"0A", "A1", "B1"}));
    QCOMPARE(s.pending(), 0);

    // The enrolment by course shows the student at the place of the number.
    TEnrollForm byCourse(nullptr);
    ShowActive(&byCourse);
    s.then(ChooseRow(1, "0A"));
    ClickButton(byCourse.selectClassButton);
    QCOMPARE(ColumnTexts(byCourse.grid, 0), (QStringList{"10", "20", "30"}));
}

void TestEnrolment::byStudentRefusesAndWithdraws() {
    FreshDatabase db;
    People p;
    const auto a1 = AddTermCourse("A1", "英文", p.teacher, At(2099, 1, 1), {p.s10, p.s20});
    const auto b1 = AddTermCourse("B1", "數學", p.teacher, At(2099, 1, 1), {p.s20});
    AddLesson(a1, p.teacher, {p.s20});
    TStudentEnrollForm w(nullptr);
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "20")).then(ChooseRow(1, "B1")).ok();
    ClickButton(w.selectStudentButton);
    Press(&w, Qt::Key_F2);
    QCOMPARE(s.messages, QStringList{"20 陳二十 已加入在列表上."});
    QVERIFY(!Database().inTransaction());
    QCOMPARE(Enrolled(b1), QVector<Reference<Student>>{p.s20});

    w.grid->setRow(RowWith(w.grid, 0, "A1"));
    s.yes();
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages.last(), QString("刪除 A1 英文?"));
    QCOMPARE(Enrolled(a1), QVector<Reference<Student>>{p.s10});
    QCOMPARE(ColumnTexts(w.grid, 0), QStringList{"B1"});
    QCOMPARE(w.count->text(), QString("課堂數量: 1"));
    QCOMPARE(
        Database().scalar("SELECT count(*) FROM Attendance WHERE student = ?", {p.s20.oid}).toInt(),
        1);
    Database().commit();
    QCOMPARE(s.pending(), 0);
}

void TestEnrolment::courseChooserKeepsClearedBox() {
    FreshDatabase db;
    People p;
    SetClockForTest(At(2026, 6, 1, 10, 0));
    AddTermCourse("R1", "進行中", p.teacher, At(2026, 12, 31, 23, 59, 59));
    const auto x1 = AddTermCourse("X1", "已完結", p.teacher, At(2026, 5, 31, 23, 59, 59));
    TStudentEnrollForm w(nullptr);
    ShowActive(&w);
    QDialog* chooser = w.courseChooser->window();
    QVERIFY(qobject_cast<TCourseListForm*>(chooser));
    ModalScript s;
    QStringList firstTime, secondTime;
    s.then(ChooseRow(1, "20"))
        .keys([&firstTime](QDialog* d) {
            auto* box = d->findChild<QCheckBox*>("notComplete");
            auto* grid = d->findChild<StringGrid*>("grid");
            firstTime << (box->isChecked() ? "ticked" : "cleared") << ColumnTexts(grid, 1);
            QTest::mouseClick(box, Qt::LeftButton);
            DoubleClickRow(grid, RowWith(grid, 1, "X1"));
        })
        .keys([&secondTime](QDialog* d) {
            auto* box = d->findChild<QCheckBox*>("notComplete");
            secondTime << (box->isChecked() ? "ticked" : "cleared")
                       << ColumnTexts(d->findChild<StringGrid*>("grid"), 1);
            PressKey(d, Qt::Key_Escape);
        });
    ClickButton(w.selectStudentButton);
    Press(&w, Qt::Key_F2);
    Press(&w, Qt::Key_F2);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(w.courseChooser->window(), chooser);
    QCOMPARE(firstTime, (QStringList{"ticked", "R1"}));
    QCOMPARE(secondTime, (QStringList{"cleared", "R1", "X1"}));
    QCOMPARE(Enrolled(x1), QVector<Reference<Student>>{p.s20});
    QCOMPARE(ColumnTexts(w.grid, 0), QStringList{"X1"});
}

// The enrolment by course follows other desks: their enrolments show in
// place with the selection kept, a list gone stale is read again when this
// desk adds, a student another desk took out first is told, a change heard
// while a removal is asked changes neither the question nor its answer,
// and a course deleted elsewhere leaves nothing to change.
void TestEnrolment::byCourseFollowsOtherDesks() {
    FreshDatabase db;
    People p;
    const Reference<Student> s40 = AddStudent(40, "陳四十");
    const auto c1 = AddTermCourse("C1", "英文", p.teacher, At(2099, 1, 1), {p.s30});
    Database().commit();
    TEnrollForm w(nullptr);
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "C1"));
    ClickButton(w.selectClassButton);

    // Added elsewhere while this list showed only 30: adding 20 here
    // shows both, each in its place.
    QCOMPARE(CourseStore().enrol(c1, p.s10).refusal, QString());
    s.then(ChooseRow(1, "20"));
    Press(&w, Qt::Key_F2);
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"10", "20", "30"}));
    QCOMPARE(w.grid->row(), 2);

    // Heard: 40 added and 10 taken out; 30 stays selected.
    w.grid->setRow(3);
    QCOMPARE(CourseStore().enrol(c1, s40).refusal, QString());
    QVERIFY(CourseStore().unenrol(c1, p.s10));
    OtherDeskChanged();
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"20", "30", "40"}));
    QCOMPARE(w.grid->cell(0, w.grid->row()), QString("30"));
    QCOMPARE(w.count->text(), QString("學生人數: 3"));

    // Taken out elsewhere before this desk's removal.
    QVERIFY(CourseStore().unenrol(c1, p.s30));
    s.yes().ok();
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages.mid(s.messages.size() - 2),
             (QStringList{"刪除 30 陳三十?", "30 陳三十 已被另一部電腦從登記表刪除. 列表已更新."}));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"20", "40"}));

    // While "刪除 40 陳四十?" is open another desk adds 10: 40 is the one
    // taken out, and 10 shows after.
    w.grid->setRow(2);
    s.then([&](QDialog*) {
        CourseStore().enrol(c1, p.s10);
        OtherDeskChanged();
        return int(QDialog::Accepted);
    });
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages.last(), QString("刪除 40 陳四十?"));
    QCOMPARE(Enrolled(c1), (QVector<Reference<Student>>{p.s10, p.s20}));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"10", "20"}));

    // The course deleted elsewhere.
    CourseStore().remove(c1);
    OtherDeskChanged();
    QCOMPARE(w.course->text(), QString("(這課堂已被刪除)"));
    QCOMPARE(w.grid->rowCount(), 1);
    QVERIFY(!w.insertAction->isEnabled() && !w.deleteAction->isEnabled());
    QCOMPARE(s.pending(), 0);
    QVERIFY(!Database().inTransaction());
}

void TestEnrolment::byStudentFollowsOtherDesks() {
    FreshDatabase db;
    People p;
    const auto a1 = AddTermCourse("A1", "英文", p.teacher, At(2099, 1, 1), {p.s20});
    const auto b1 = AddTermCourse("B1", "數學", p.teacher, At(2099, 1, 1), {p.s20});
    const auto c1 = AddTermCourse("C1", "中文", p.teacher);
    Database().commit();
    TStudentEnrollForm w(nullptr);
    ShowActive(&w);
    ModalScript s;
    s.then(ChooseRow(1, "20"));
    ClickButton(w.selectStudentButton);
    w.grid->setRow(2);

    QCOMPARE(CourseStore().enrol(c1, p.s20).refusal, QString());
    QVERIFY(CourseStore().unenrol(a1, p.s20));
    OtherDeskChanged();
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"B1", "C1"}));
    QCOMPARE(w.grid->cell(0, w.grid->row()), QString("B1"));

    QVERIFY(CourseStore().unenrol(b1, p.s20));
    s.yes().ok();
    Press(&w, Qt::Key_F3);
    QCOMPARE(s.messages.last(), QString("B1 數學 已被另一部電腦從登記表刪除. 列表已更新."));
    QCOMPARE(ColumnTexts(w.grid, 0), (QStringList{"C1"}));

    QVERIFY(CourseStore().unenrol(c1, p.s20));
    QCOMPARE(PeopleStore().remove(p.s20), QString());
    OtherDeskChanged();
    QCOMPARE(w.studentName->text(), QString("(這學生已被刪除)"));
    QVERIFY(!w.insertAction->isEnabled());
    QCOMPARE(s.pending(), 0);
}

QTEST_MAIN(TestEnrolment)
#include "tst_enrolment.moc"

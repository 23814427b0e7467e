#include "Tstudentenrollform.h"

#include "Chooser.h"
#include "Coursestore.h"
#include "Datetime.h"
#include "Formlayout.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Peoplestore.h"
#include "Storecall.h"
#include "Stringgrid.h"
#include "Velmoerror.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int OidColumn = 5;

QStringList courseRowTexts(const CourseRow& c) {
    return {c.code,
            c.title,
            TimeOfDayText(c.startTime),
            FloatText(c.hours),
            FloatText(c.hourlyRate),
            QString::number(c.ref.oid)};
}

} // namespace

TStudentEnrollForm::TStudentEnrollForm(QWidget* owner)
    : TEnrolmentWindow(owner, "TStudentEnrollForm", "學生登記表格", "課堂數量: ", QSize(680, 580)) {
    buildControls();
    courseChooser = MakeChooser<Course>(this);
    refreshCount();
}

void TStudentEnrollForm::buildControls() {
    PlaceLabel(this, "學生編號:", 16, 76, 96);
    studentId = PlaceReadOnlyBox(this, "studentId", 120, 76, 97);
    selectStudentButton = PlaceButton(this, "selectStudentButton", "選擇學生", 224, 74, 113, 28);
    connect(selectStudentButton, &QPushButton::clicked, this,
            &TStudentEnrollForm::selectStudentButtonClick);
    PlaceLabel(this, "學生名稱:", 16, 110, 96);
    studentName = PlaceReadOnlyBox(this, "studentName", 120, 110, 217);

    buildList("課堂列表:", QRect(40, 150, 600, 348));
    grid->setColCount(6);
    grid->setRowTexts(0, {"課堂編號", "課堂名稱", "上課時間", "小時", "費用/小時", ""});
    grid->setColWidths({100, 250, 70, 80, 80, 1});
    grid->setColumnHidden(OidColumn, true);
    buildCommands(516, 112, "studentenroll.htm");
}

void TStudentEnrollForm::selectStudentButtonClick() {
    const Reference<Student> chosen = ChooseOnce<Student>(this);
    if (!chosen)
        return;
    studentRef = chosen;
    fillCourseGrid();
}

void TStudentEnrollForm::fillCourseGrid() {
    fillCourseGrid(Reference<Course>(), 1, false);
}

void TStudentEnrollForm::fillCourseGrid(Reference<Course> keep, int keepRow, bool quiet) {
    std::optional<Student> student;
    QVector<CourseRow> courses;
    const auto read = [&] {
        student = PeopleStore().read(studentRef);
        if (student)
            courses = CourseStore().coursesOf(studentRef);
    };
    if (quiet) {
        try {
            read();
        } catch (const velmoError&) {
            // The next change heard, or the user's next action, tries again.
            return;
        }
    } else if (!StoreCall(this, read)) {
        return;
    }
    if (!student) {
        // Deleted on another desk while shown here: nothing left to change.
        if (quiet) {
            studentName->setText("(這學生已被刪除)");
            grid->clearRows();
            shownCourses.clear();
            studentRef = Reference<Student>();
            insertAction->setEnabled(false);
            deleteAction->setEnabled(false);
            refreshCount();
        }
        return;
    }
    studentId->setText(QString::number(student->id));
    studentName->setText(student->chineseName);
    grid->beginUpdate();
    grid->clearRows();
    shownCourses.clear();
    for (const CourseRow& c : courses) {
        grid->setRowTexts(grid->rowCount(), courseRowTexts(c));
        shownCourses << c.ref;
    }
    grid->endUpdate();
    const int kept = shownCourses.indexOf(keep);
    if (kept >= 0)
        grid->setRow(kept + 1);
    else if (!shownCourses.isEmpty())
        grid->setRow(std::clamp(keepRow, 1, static_cast<int>(shownCourses.size())));
    enableChanges();
    refreshCount();
}

void TStudentEnrollForm::followOtherDesks() {
    if (!studentRef)
        return;
    const int row = grid->row();
    const Reference<Course> selected =
        row >= 1 && row <= shownCourses.size() ? shownCourses[row - 1] : Reference<Course>();
    fillCourseGrid(selected, row, true);
}

void TStudentEnrollForm::insertActionExecute() {
    if (!studentRef)
        return;
    const Reference<Course> chosen = courseChooser->choose();
    if (!chosen)
        return;
    Enrolment added;
    if (!StoreCall(this, [&] { added = CourseStore().enrol(chosen, studentRef); }))
        return;
    if (!added.refusal.isEmpty()) {
        InfoBox(added.refusal, this);
        return;
    }
    // A course added here goes to the end of the list until it is shown again.
    const Course& c = added.course;
    grid->insertRow(grid->rowCount(),
                    courseRowTexts({chosen, c.code, c.title, std::nullopt, QString(), c.startTime,
                                    c.hours, c.hourlyRate}));
    grid->setRow(grid->rowCount() - 1);
    shownCourses << chosen;
    refreshCount();
}

void TStudentEnrollForm::deleteActionExecute() {
    if (!studentRef)
        return;
    const int row = confirmedRowToRemove();
    if (row < 1 || row > shownCourses.size())
        return;
    bool removed = false;
    if (!StoreCall(this,
                   [&] { removed = CourseStore().unenrol(shownCourses[row - 1], studentRef); }))
        return;
    if (removed) {
        shownCourses.remove(row - 1);
        removeListRow(row);
        catchUpWithOtherDesks();
        return;
    }
    tellRemovedElsewhere(row);
    fillCourseGrid(Reference<Course>(), row, false);
}

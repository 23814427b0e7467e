#include "Tenrollform.h"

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

QStringList studentRowTexts(qint32 id, const QString& chineseName) {
    return {QString::number(id), chineseName};
}

} // namespace

TEnrollForm::TEnrollForm(QWidget* owner)
    : TEnrolmentWindow(owner, "TEnrollForm", "課堂登記表格", "學生人數: ", QSize(600, 600)) {
    buildControls();
    studentChooser = MakeChooser<Student>(this);
    refreshCount();
}

void TEnrollForm::buildControls() {
    PlaceLabel(this, "課堂:", 16, 76, 112);
    course = PlaceReadOnlyBox(this, "course", 136, 76, 297);
    selectClassButton = PlaceButton(this, "selectClassButton", "選擇課堂", 440, 74, 113, 28);
    connect(selectClassButton, &QPushButton::clicked, this, &TEnrollForm::selectClassButtonClick);

    PlaceLabel(this, "教師:", 16, 110, 112);
    teacher = PlaceReadOnlyBox(this, "teacher", 136, 110, 297);
    PlaceLabel(this, "上堂時間 (HH:MM):", 16, 144, 112);
    startTime = PlaceReadOnlyBox(this, "startTime", 136, 144, 57);
    startTime->setInputMask("99:99;_");
    startTime->setText("00:00");
    PlaceLabel(this, "小時:", 200, 144, 48);
    hours = PlaceReadOnlyBox(this, "hours", 256, 144, 65);
    PlaceLabel(this, "費用/小時:", 328, 144, 80);
    hourlyRate = PlaceReadOnlyBox(this, "hourlyRate", 416, 144, 89);

    buildList("學生登記表:", QRect(40, 184, 520, 328));
    grid->setColCount(2);
    grid->setRowTexts(0, {"學生編號", "學生名稱"});
    grid->setColWidths({100, 300});
    buildCommands(528, 96, "enroll.htm");
}

void TEnrollForm::selectClassButtonClick() {
    const Reference<Course> chosen = ChooseOnce<Course>(this);
    if (chosen)
        showCourse(chosen);
    refreshCount();
}

TEnrollForm::Shown TEnrollForm::readCourse(Reference<Course> ref) {
    Shown shown;
    shown.course = CourseStore().read(ref);
    if (!shown.course)
        return shown;
    shown.teacher = PeopleStore().read(shown.course->teacher);
    shown.enrolled = CourseStore().enrolled(ref);
    return shown;
}

void TEnrollForm::showCourse(Reference<Course> ref, Reference<Student> keep, int keepRow) {
    Shown shown;
    if (!StoreCall(this, [&] { shown = readCourse(ref); }))
        return;
    if (!shown.course)
        InfoBox(CourseStore::RecordGone, this);
    showRead(ref, shown, keep, keepRow);
}

void TEnrollForm::showRead(Reference<Course> ref, const Shown& shown, Reference<Student> keep,
                           int keepRow) {
    if (!shown.course) {
        // Deleted on another desk while shown here: nothing left to change.
        if (ref == courseRef) {
            course->setText("(這課堂已被刪除)");
            grid->clearRows();
            shownStudents.clear();
            courseRef = Reference<Course>();
            insertAction->setEnabled(false);
            deleteAction->setEnabled(false);
            refreshCount();
        }
        return;
    }
    const Course& c = *shown.course;
    const std::optional<Teacher>& t = shown.teacher;
    course->setText(c.code + " " + c.title);
    teacher->setText(t ? QString::number(t->id) + " " + t->chineseName : QString());
    startTime->setText(TimeOfDayText(c.startTime));
    hours->setText(FloatText(c.hours));
    hourlyRate->setText(FloatText(c.hourlyRate));

    grid->beginUpdate();
    grid->clearRows();
    shownStudents.clear();
    for (const EnrolledStudent& s : shown.enrolled) {
        grid->setRowTexts(grid->rowCount(), studentRowTexts(s.id, s.chineseName));
        shownStudents << s.ref;
    }
    grid->endUpdate();
    const int kept = shownStudents.indexOf(keep);
    if (kept >= 0)
        grid->setRow(kept + 1);
    else if (!shownStudents.isEmpty())
        grid->setRow(std::clamp(keepRow, 1, static_cast<int>(shownStudents.size())));
    courseRef = ref;
    enableChanges();
    refreshCount();
}

void TEnrollForm::followOtherDesks() {
    if (!courseRef)
        return;
    Shown shown;
    try {
        shown = readCourse(courseRef);
    } catch (const velmoError&) {
        // The next change heard, or the user's next action, tries again.
        return;
    }
    const int row = grid->row();
    const Reference<Student> selected =
        row >= 1 && row <= shownStudents.size() ? shownStudents[row - 1] : Reference<Student>();
    showRead(courseRef, shown, selected, row);
}

void TEnrollForm::insertActionExecute() {
    if (!courseRef)
        return;
    const Reference<Student> chosen = studentChooser->choose();
    if (!chosen)
        return;
    Enrolment added;
    if (!StoreCall(this, [&] { added = CourseStore().enrol(courseRef, chosen); }))
        return;
    if (!added.refusal.isEmpty()) {
        InfoBox(added.refusal, this);
        return;
    }
    // The list is read again: another desk's enrolments since it was shown
    // take their places beside the new one.
    showCourse(courseRef, chosen);
}

void TEnrollForm::deleteActionExecute() {
    if (!courseRef)
        return;
    const int row = confirmedRowToRemove();
    if (row < 1 || row > shownStudents.size())
        return;
    bool removed = false;
    if (!StoreCall(this,
                   [&] { removed = CourseStore().unenrol(courseRef, shownStudents[row - 1]); }))
        return;
    if (!removed)
        tellRemovedElsewhere(row);
    catchUpWithOtherDesks();
    showCourse(courseRef, Reference<Student>(), row);
}

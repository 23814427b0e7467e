#include "Tstudentenrollform.h"

#include "Chooser.h"
#include "Datetime.h"
#include "Enrolment.h"
#include "Formlayout.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Stringgrid.h"
#include "Tcourselistform.h"
#include "Tstudentlistform.h"
#include "Velmodatabase.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int OidColumn = 5;

QStringList courseRowTexts(qint64 oid, const QString& code, const QString& title,
                           dbDateTime startTime, double hours, double hourlyRate) {
    return {code,
            title,
            TimeOfDayText(startTime),
            FloatText(hours),
            FloatText(hourlyRate),
            QString::number(oid)};
}

} // namespace

TStudentEnrollForm::TStudentEnrollForm(QWidget* owner)
    : TEnrolmentWindow(owner, "TStudentEnrollForm", "學生登記表格", "課堂數量: ", QSize(680, 580)) {
    buildControls();
    courseChooser = new TCourseListForm(this, true);
    refreshCount();
}

void TStudentEnrollForm::buildControls() {
    PlaceLabel(this, "學生編號:", 16, 76, 96);
    studentId = PlaceReadOnlyBox(this, "studentId", 120, 76, 97);
    selectStudentButton = new QPushButton("選擇學生", this);
    selectStudentButton->setObjectName("selectStudentButton");
    selectStudentButton->setGeometry(224, 74, 113, 28);
    selectStudentButton->setAutoDefault(false);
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
    TStudentListForm chooser(this, true);
    if (ShowModal(&chooser) != QDialog::Accepted)
        return;
    const Reference<Student> chosen = ChosenReference<Student>(chooser.grid);
    if (!chosen)
        return;
    studentRef = chosen;
    fillCourseGrid();
}

void TStudentEnrollForm::fillCourseGrid() {
    velmoDatabase& db = Database();
    const std::optional<Student> student = db.get(studentRef);
    if (!student) {
        db.commit();
        return;
    }
    studentId->setText(QString::number(student->id));
    studentName->setText(student->chineseName);
    SQLite::Statement q = db.query(
        "SELECT oid, code, title, startTime, hours, hourlyRate FROM Course WHERE oid IN (SELECT "
        "course FROM Course_students WHERE student = ?) ORDER BY code COLLATE CP950, oid",
        {studentRef.oid});
    grid->beginUpdate();
    grid->clearRows();
    while (q.executeStep())
        grid->setRowTexts(
            grid->rowCount(),
            courseRowTexts(q.getColumn(0).getInt64(), QString::fromUtf8(q.getColumn(1).getText()),
                           QString::fromUtf8(q.getColumn(2).getText()), q.getColumn(3).getInt64(),
                           q.getColumn(4).getDouble(), q.getColumn(5).getDouble()));
    grid->endUpdate();
    db.commit();
    if (grid->rowCount() > 1)
        grid->setRow(1);
    enableChanges();
    refreshCount();
}

void TStudentEnrollForm::insertActionExecute() {
    if (!studentRef || ShowModal(courseChooser) != QDialog::Accepted)
        return;
    const Reference<Course> chosen = ChosenReference<Course>(courseChooser->grid);
    if (!chosen)
        return;
    const std::optional<NewEnrolment> added = EnrolStudent(chosen, studentRef, this);
    if (!added)
        return;
    // A course added here goes to the end of the list until it is shown again.
    const Course& c = added->course;
    grid->insertRow(grid->rowCount(), courseRowTexts(chosen.oid, c.code, c.title, c.startTime,
                                                     c.hours, c.hourlyRate));
    grid->setRow(grid->rowCount() - 1);
    refreshCount();
}

void TStudentEnrollForm::deleteActionExecute() {
    if (!studentRef)
        return;
    const int row = confirmedRowToRemove();
    if (row < 1)
        return;
    UnenrolStudent(Reference<Course>(grid->cell(OidColumn, row).toLongLong()), studentRef);
    removeListRow(row);
}

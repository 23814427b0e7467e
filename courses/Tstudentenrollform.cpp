#include "Tstudentenrollform.h"

#include "Chooser.h"
#include "Datetime.h"
#include "Enrolment.h"
#include "Formlayout.h"
#include "Formprinter.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Stringgrid.h"
#include "Tcourselistform.h"
#include "Tprintpreviewform.h"
#include "Tstudentlistform.h"
#include "Velmodatabase.h"
#include "Windowactions.h"

#include <QLabel>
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

TStudentEnrollForm::TStudentEnrollForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TStudentEnrollForm");
    setWindowTitle("學生登記表格");
    setFixedSize(680, 580);
    buildControls();
    courseChooser = new TCourseListForm(this, true);
    refreshCount();
    CentreWindow(this);
}

void TStudentEnrollForm::buildControls() {
    heading = MakeHeading(this, "學生登記表格");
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

    auto* listLabel = new QLabel("課堂列表:", this);
    listLabel->setGeometry(40, 150, 120, 24);
    count = new QLabel(this);
    count->setObjectName("count");
    count->setGeometry(440, 150, 200, 24);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    grid = new StringGrid(this);
    grid->setObjectName("grid");
    grid->setGeometry(40, 178, 600, 320);
    grid->setColCount(6);
    grid->setRowTexts(0, {"課堂編號", "課堂名稱", "上課時間", "小時", "費用/小時", ""});
    grid->setColWidths({100, 250, 70, 80, 80, 1});
    grid->setColumnHidden(OidColumn, true);

    insertAction =
        MakeAction(this, "insertAction", "加入 F2", Qt::Key_F2, [this] { insertActionExecute(); });
    deleteAction =
        MakeAction(this, "deleteAction", "刪除 F3", Qt::Key_F3, [this] { deleteActionExecute(); });
    doneAction =
        MakeAction(this, "doneAction", "完成 F4", Qt::Key_F4, [this] { doneActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    MakeAction(this, "helpAction", "說明 F1", Qt::Key_F1, [] { OpenHelp("studentenroll.htm"); });
    insertAction->setEnabled(false);
    deleteAction->setEnabled(false);
    insertButton = MakeActionButton(this, "insertButton", insertAction, 40, 516, 112, 30);
    deleteButton = MakeActionButton(this, "deleteButton", deleteAction, 160, 516, 112, 30);
    printButton = new QPushButton("列印", this);
    printButton->setObjectName("printButton");
    printButton->setGeometry(280, 516, 112, 30);
    printButton->setToolTip("列印輸出");
    printButton->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, &TStudentEnrollForm::printButtonClick);
    uSave = MakeActionButton(this, "uSave", doneAction, 408, 516, 112, 30);
    uCancel = MakeActionButton(this, "uCancel", cancelAction, 528, 516, 112, 30);
}

void TStudentEnrollForm::refreshCount() {
    count->setText("課堂數量: " + QString::number(grid->rowCount() - 1));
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
    insertAction->setEnabled(true);
    deleteAction->setEnabled(true);
    refreshCount();
}

void TStudentEnrollForm::insertActionExecute() {
    if (!studentRef || ShowModal(courseChooser) != QDialog::Accepted)
        return;
    const Reference<Course> chosen = ChosenReference<Course>(courseChooser->grid);
    if (!chosen)
        return;
    velmoDatabase& db = Database();
    try {
        const std::optional<Student> student = db.get(studentRef);
        velmoCursor<Course> c;
        if (!student || !c.at(chosen)) {
            db.rollback();
            return;
        }
        const int position = EnrolmentPosition(chosen, c->students, studentRef, student->id);
        if (position < 0) {
            db.rollback();
            InfoBox(QString::number(student->id) + " " + student->chineseName + " 已加入在列表上.",
                    this);
            return;
        }
        c->students.insert(position, studentRef);
        c.update();
        db.commit();
        appendCourseRow(chosen, c.get());
    } catch (...) {
        db.rollback();
        throw;
    }
    refreshCount();
}

void TStudentEnrollForm::appendCourseRow(Reference<Course> ref, const Course& course) {
    const int row = grid->rowCount();
    grid->setRowTexts(row, courseRowTexts(ref.oid, course.code, course.title, course.startTime,
                                          course.hours, course.hourlyRate));
    grid->setRow(row);
}

void TStudentEnrollForm::removeGridRow(int row) {
    grid->beginUpdate();
    for (int r = row; r < grid->rowCount() - 1; ++r)
        grid->setRowTexts(r, grid->rowTexts(r + 1));
    grid->setRowCount(grid->rowCount() - 1);
    grid->endUpdate();
    grid->setRow(std::min(row, grid->rowCount() - 1));
}

void TStudentEnrollForm::deleteActionExecute() {
    const int row = grid->selectionTop();
    if (!studentRef || row < 1)
        return;
    if (!ConfirmBox("刪除 " + grid->cell(0, row) + " " + grid->cell(1, row) + "?", this))
        return;
    const Reference<Course> courseRef(grid->cell(OidColumn, row).toLongLong());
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
    removeGridRow(row);
    refreshCount();
}

void TStudentEnrollForm::doneActionExecute() {
    accept();
}

void TStudentEnrollForm::cancelActionExecute() {
    reject();
}

void TStudentEnrollForm::printButtonClick() {
    TPrintPreviewForm preview(this);
    PrintFormControls(&preview, this, 100, 50);
    ShowModal(&preview);
}

#include "Tenrollform.h"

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

TEnrollForm::TEnrollForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TEnrollForm");
    setWindowTitle("課堂登記表格");
    setFixedSize(600, 600);
    buildControls();
    studentChooser = new TStudentListForm(this, true);
    refreshCount();
    CentreWindow(this);
}

void TEnrollForm::buildControls() {
    heading = MakeHeading(this, "課堂登記表格");
    PlaceLabel(this, "課堂:", 16, 76, 112);
    course = PlaceReadOnlyBox(this, "course", 136, 76, 297);
    selectClassButton = new QPushButton("選擇課堂", this);
    selectClassButton->setObjectName("selectClassButton");
    selectClassButton->setGeometry(440, 74, 113, 28);
    selectClassButton->setAutoDefault(false);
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

    auto* listLabel = new QLabel("學生登記表:", this);
    listLabel->setGeometry(40, 184, 120, 24);
    count = new QLabel(this);
    count->setObjectName("count");
    count->setGeometry(360, 184, 200, 24);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    grid = new StringGrid(this);
    grid->setObjectName("grid");
    grid->setGeometry(40, 212, 520, 300);
    grid->setColCount(2);
    grid->setRowTexts(0, {"學生編號", "學生名稱"});
    grid->setColWidths({100, 300});

    insertAction =
        MakeAction(this, "insertAction", "加入 F2", Qt::Key_F2, [this] { insertActionExecute(); });
    deleteAction =
        MakeAction(this, "deleteAction", "刪除 F3", Qt::Key_F3, [this] { deleteActionExecute(); });
    doneAction =
        MakeAction(this, "doneAction", "完成 F4", Qt::Key_F4, [this] { doneActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    MakeAction(this, "helpAction", "說明 F1", Qt::Key_F1, [] { OpenHelp("enroll.htm"); });
    insertAction->setEnabled(false);
    deleteAction->setEnabled(false);
    insertButton = MakeActionButton(this, "insertButton", insertAction, 40, 528, 96, 30);
    deleteButton = MakeActionButton(this, "deleteButton", deleteAction, 144, 528, 96, 30);
    printButton = new QPushButton("列印", this);
    printButton->setObjectName("printButton");
    printButton->setGeometry(248, 528, 96, 30);
    printButton->setToolTip("列印輸出");
    printButton->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, &TEnrollForm::printButtonClick);
    uSave = MakeActionButton(this, "uSave", doneAction, 360, 528, 96, 30);
    uCancel = MakeActionButton(this, "uCancel", cancelAction, 464, 528, 96, 30);
}

void TEnrollForm::refreshCount() {
    count->setText("學生人數: " + QString::number(grid->rowCount() - 1));
}

void TEnrollForm::selectClassButtonClick() {
    TCourseListForm chooser(this, true);
    if (ShowModal(&chooser) == QDialog::Accepted) {
        const Reference<Course> chosen = ChosenReference<Course>(chooser.grid);
        if (chosen)
            showCourse(chosen);
    }
    refreshCount();
}

void TEnrollForm::showCourse(Reference<Course> ref) {
    velmoDatabase& db = Database();
    const std::optional<Course> c = db.get(ref);
    if (!c) {
        db.commit();
        return;
    }
    const std::optional<Teacher> t = c->teacher ? db.get(c->teacher) : std::nullopt;
    course->setText(c->code + " " + c->title);
    teacher->setText(t ? QString::number(t->id) + " " + t->chineseName : QString());
    startTime->setText(TimeOfDayText(c->startTime));
    hours->setText(FloatText(c->hours));
    hourlyRate->setText(FloatText(c->hourlyRate));

    const QVector<EnrolledStudent> enrolled = EnrolledStudents(ref);
    db.commit();
    grid->beginUpdate();
    grid->clearRows();
    shownStudents.clear();
    for (const EnrolledStudent& s : enrolled) {
        grid->setRowTexts(grid->rowCount(), {QString::number(s.id), s.chineseName});
        shownStudents << s.ref;
    }
    grid->endUpdate();
    if (!shownStudents.isEmpty())
        grid->setRow(1);
    courseRef = ref;
    insertAction->setEnabled(true);
    deleteAction->setEnabled(true);
}

void TEnrollForm::insertActionExecute() {
    if (!courseRef || ShowModal(studentChooser) != QDialog::Accepted)
        return;
    const Reference<Student> chosen = ChosenReference<Student>(studentChooser->grid);
    if (!chosen)
        return;
    velmoDatabase& db = Database();
    try {
        const std::optional<Student> student = db.get(chosen);
        velmoCursor<Course> c;
        if (!student || !c.at(courseRef)) {
            db.rollback();
            return;
        }
        const int position = EnrolmentPosition(courseRef, c->students, chosen, student->id);
        if (position < 0) {
            db.rollback();
            InfoBox(QString::number(student->id) + " " + student->chineseName + " 已加入在列表上.",
                    this);
            return;
        }
        c->students.insert(position, chosen);
        c.update();
        db.commit();
        insertGridRow(position + 1, *student);
        shownStudents.insert(position, chosen);
    } catch (...) {
        db.rollback();
        throw;
    }
    refreshCount();
}

void TEnrollForm::insertGridRow(int row, const Student& student) {
    const int last = grid->rowCount();
    grid->beginUpdate();
    grid->setRowCount(last + 1);
    for (int r = last; r > row; --r)
        grid->setRowTexts(r, grid->rowTexts(r - 1));
    grid->setRowTexts(row, {QString::number(student.id), student.chineseName});
    grid->endUpdate();
    grid->setRow(row);
}

void TEnrollForm::removeGridRow(int row) {
    grid->beginUpdate();
    for (int r = row; r < grid->rowCount() - 1; ++r)
        grid->setRowTexts(r, grid->rowTexts(r + 1));
    grid->setRowCount(grid->rowCount() - 1);
    grid->endUpdate();
    grid->setRow(std::min(row, grid->rowCount() - 1));
}

void TEnrollForm::deleteActionExecute() {
    const int row = grid->selectionTop();
    if (!courseRef || row < 1 || row > shownStudents.size())
        return;
    if (!ConfirmBox("刪除 " + grid->cell(0, row) + " " + grid->cell(1, row) + "?", this))
        return;
    velmoDatabase& db = Database();
    try {
        velmoCursor<Course> c;
        if (c.at(courseRef) && c->students.removeOne(shownStudents[row - 1]))
            c.update();
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    shownStudents.remove(row - 1);
    removeGridRow(row);
    refreshCount();
}

void TEnrollForm::doneActionExecute() {
    accept();
}

void TEnrollForm::cancelActionExecute() {
    reject();
}

void TEnrollForm::printButtonClick() {
    TPrintPreviewForm preview(this);
    PrintFormControls(&preview, this, 100, 50);
    ShowModal(&preview);
}

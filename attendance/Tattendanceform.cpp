#include "Tattendanceform.h"

#include "Chooser.h"
#include "Datetime.h"
#include "Formprinter.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Stringgrid.h"
#include "Tcourselistform.h"
#include "Tprintpreviewform.h"
#include "Tstudentlistform.h"
#include "Tteacherlistform.h"
#include "Velmodatabase.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

namespace {

constexpr int StatusCount = 3;
const char* const StatusTexts[StatusCount] = {"PRESENT", "ABSENT", "LEAVE"};
const char* const StatusItems[StatusCount] = {"出席", "缺席", "請假"};

QString StatusText(int status) {
    return status >= 0 && status < StatusCount ? QString(StatusTexts[status]) : QString();
}

// Sets a flag for the life of a scope, so that it is cleared again also
// when the work inside throws.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    void release() { flag_ = false; }

private:
    bool& flag_;
};

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, 26);
    return label;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, int left, int top, int width) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(left, top, width, 26);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(left, top, width, 30);
    button->setAutoDefault(false);
    return button;
}

QString PersonText(qint32 id, const QString& name) {
    return QString::number(id) + " " + name;
}

} // namespace

TAttendanceForm::TAttendanceForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TAttendanceForm");
    setWindowTitle("上課登記表格");
    AddHelpAction(this, "attendance.htm");
    setFixedSize(770, 610);
    buildHeading();
    buildLessonBoxes();
    buildGrid();
    buildStatusGroup();
    buildCommands();
    CentreOnScreen(this);
}

void TAttendanceForm::buildHeading() {
    auto* heading = new QLabel("上課登記表格", this);
    heading->setObjectName("heading");
    heading->setGeometry(0, 8, width(), 44);
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    f.setPixelSize(30);
    f.setBold(true);
    f.setUnderline(true);
    heading->setFont(f);
}

void TAttendanceForm::buildLessonBoxes() {
    MakeLabel(this, "課堂:", 20, 62, 80);
    course = MakeBox(this, "course", 160, 62, 340);
    course->setReadOnly(true);
    selectClassButton = MakeButton(this, "selectClassButton", "選擇課程", 520, 60, 120);
    connect(selectClassButton, &QPushButton::clicked, this,
            &TAttendanceForm::selectClassButtonClick);

    MakeLabel(this, "教師:", 20, 98, 80);
    teacher = MakeBox(this, "teacher", 160, 98, 340);
    teacher->setReadOnly(true);
    selectTeacherButton = MakeButton(this, "selectTeacherButton", "選擇教師", 520, 96, 120);
    selectTeacherButton->setEnabled(false);
    connect(selectTeacherButton, &QPushButton::clicked, this,
            &TAttendanceForm::selectTeacherButtonClick);

    MakeLabel(this, "日期:", 20, 134, 80);
    transDate = new QDateEdit(this);
    transDate->setObjectName("transDate");
    transDate->setGeometry(160, 134, 160, 26);
    transDate->setCalendarPopup(true);
    // A typed date counts once it is complete (Enter or leaving the box),
    // so that the days passed through while typing get no lessons.
    transDate->setKeyboardTracking(false);
    transDate->setDisplayFormat(ShortDateFormat());
    transDate->setDate(ToCalendarDateTime(TodayMidnight()).date());
    connect(transDate, &QDateEdit::dateChanged, this, &TAttendanceForm::transDateChange);

    // The three lesson boxes are typed into by clicking; Tab passes them by.
    MakeLabel(this, "上課時間 (HH:MM):", 20, 170, 140);
    startTime = MakeBox(this, "startTime", 160, 170, 64);
    startTime->setInputMask("09:99;_");
    MakeLabel(this, "小時:", 240, 170, 44);
    hours = MakeBox(this, "hours", 284, 170, 60);
    hours->setMaxLength(5);
    MakeLabel(this, "費用/小時:", 356, 170, 80);
    hourlyRate = MakeBox(this, "hourlyRate", 436, 170, 72);
    for (QLineEdit* box : {startTime, hours, hourlyRate})
        box->setFocusPolicy(Qt::ClickFocus);
    updateButton = MakeButton(this, "updateButton", "更新課堂", 520, 168, 120);
    connect(updateButton, &QPushButton::clicked, this, &TAttendanceForm::updateButtonClick);

    auto* listLabel = MakeLabel(this, "學生上課登記:", 20, 206, 140);
    QFont bold = listLabel->font();
    bold.setBold(true);
    listLabel->setFont(bold);
    count = MakeLabel(this, "學生人數: 0", 160, 206, 200);
    count->setObjectName("count");
}

void TAttendanceForm::buildGrid() {
    grid = new StringGrid(this);
    grid->setObjectName("grid");
    grid->setGeometry(20, 236, 556, 306);
    grid->setColCount(3);
    grid->setFixedRows(1);
    grid->setRowCount(1);
    grid->setRowTexts(0, {"學生編號", "學生名稱", "狀況"});
    grid->setColWidths({100, 300, 150});
    grid->setDrawCellHook([this](QPainter* p, int col, int row, const QRect& rect, bool selected) {
        gridDrawCell(p, col, row, rect, selected);
    });
    grid->viewport()->installEventFilter(this);
    connect(grid, &StringGrid::cellSelected, this, [this](int col, int row) {
        // A press on the row that is already selected is recorded by the
        // click that follows; anything else that moves the selection
        // (another row, a column change by key, a drag) is recorded here.
        if (pressInProgress_ && row == rowBeforePress_)
            return;
        gridSelectCell(col, row);
    });
    connect(grid, &StringGrid::cellClicked, this, [this](int col, int row) {
        if (row == rowBeforePress_)
            gridSelectCell(col, row);
    });
}

QFrame* TAttendanceForm::makeColourPanel(const char* name, const QColor& colour, int top) {
    auto* panel = new QFrame(status);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(96, top, 36, 18);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
    panel->setCursor(Qt::PointingHandCursor);
    panel->installEventFilter(this);
    return panel;
}

void TAttendanceForm::buildStatusGroup() {
    status = new QGroupBox("登記狀況", this);
    status->setObjectName("status");
    status->setGeometry(596, 236, 154, 130);
    statusButtons_ = new QButtonGroup(this);
    for (int i = 0; i < StatusCount; ++i) {
        auto* item = new QRadioButton(StatusItems[i], status);
        item->setObjectName(QString("statusItem%1").arg(i));
        item->setGeometry(14, 28 + i * 32, 76, 24);
        statusButtons_->addButton(item, i);
    }
    statusButtons_->button(0)->setChecked(true);
    present = makeColourPanel("present", QColor(0, 255, 0), 31);
    absent = makeColourPanel("absent", QColor(255, 0, 0), 63);
    leave = makeColourPanel("leave", QColor(255, 255, 0), 95);

    addEnrollButton = MakeButton(this, "addEnrollButton", "自動加入登記學生", 596, 378, 154);
    connect(addEnrollButton, &QPushButton::clicked, this, &TAttendanceForm::addEnrollButtonClick);
}

void TAttendanceForm::buildCommands() {
    insertAction =
        MakeAction(this, "insertAction", "加入 F2", Qt::Key_F2, [this] { insertActionExecute(); });
    deleteAction =
        MakeAction(this, "deleteAction", "刪除 F3", Qt::Key_F3, [this] { deleteActionExecute(); });
    saveAction =
        MakeAction(this, "saveAction", "完成 F4", Qt::Key_F4, [this] { saveActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    const int top = 560;
    insertButton = MakeActionButton(this, "insertButton", insertAction, 20, top, 110, 33);
    deleteButton = MakeActionButton(this, "deleteButton", deleteAction, 140, top, 110, 33);
    printButton = MakeButton(this, "printButton", "列印", 260, top, 110);
    printButton->setFixedHeight(33);
    printButton->setToolTip("列印輸出");
    connect(printButton, &QPushButton::clicked, this, &TAttendanceForm::printButtonClick);
    uSave = MakeActionButton(this, "uSave", saveAction, 520, top, 110, 33);
    uCancel = MakeActionButton(this, "uCancel", cancelAction, 640, top, 110, 33);
}

int TAttendanceForm::selectedStatus() const {
    const int id = statusButtons_->checkedId();
    return id < 0 ? 0 : id;
}

void TAttendanceForm::setSelectedStatus(int index) {
    if (QAbstractButton* item = statusButtons_->button(index))
        item->setChecked(true);
}

void TAttendanceForm::presentClick() {
    setSelectedStatus(Present);
}
void TAttendanceForm::absentClick() {
    setSelectedStatus(Absent);
}
void TAttendanceForm::leaveClick() {
    setSelectedStatus(OnLeave);
}

bool TAttendanceForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == present)
            presentClick();
        else if (watched == absent)
            absentClick();
        else if (watched == leave)
            leaveClick();
        else if (watched == grid->viewport()) {
            rowBeforePress_ = grid->row();
            pressInProgress_ = true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == grid->viewport()) {
        pressInProgress_ = false;
    }
    return QDialog::eventFilter(watched, event);
}

// --- the course and the lesson of the day ------------------------------------

void TAttendanceForm::selectClassButtonClick() {
    TCourseListForm chooser(this, true);
    if (ShowModal(&chooser) != QDialog::Accepted)
        return;
    chooseCourse(ChosenReference<Course>(chooser.grid));
}

void TAttendanceForm::chooseCourse(Reference<Course> chosen) {
    if (chosen.isNull())
        return;
    course_ = chosen;
    loadLesson();
}

void TAttendanceForm::transDateChange() {
    loadLesson();
}

void TAttendanceForm::loadLesson() {
    if (course_.isNull())
        return;
    FlagScope loading(loading_);
    velmoDatabase& db = Database();
    const std::optional<Course> chosen = db.get(course_);
    if (!chosen) {
        db.rollback();
        return;
    }
    course->setText(chosen->code + " " + chosen->title);
    ClassTake found;
    const Reference<ClassTake> ref = findLessonOfDay(&found);
    const Reference<ClassTake> previous = lesson_;
    const int previousRow = grid->row();
    if (ref)
        showLesson(ref, found);
    else
        createLesson(*chosen);
    keepSelectionAfterFill(lesson_ == previous ? previousRow : 1);
    grid->scrollToTop();
    selectTeacherButton->setEnabled(true);
    loading.release();
    refreshCount();
    db.commit();
}

// The picker holds a calendar date; the day starts at its local midnight.
dbDateTime TAttendanceForm::chosenDay() const {
    return ToDbDateTime(QDateTime(transDate->date(), QTime(0, 0)));
}

Reference<ClassTake> TAttendanceForm::findLessonOfDay(ClassTake* found) {
    dbDateTime dayStart = chosenDay();
    dbDateTime dayEnd = dayStart;
    SetTimeOfDay(dayStart, "00:00");
    SetTimeOfDay(dayEnd, "23:59");
    velmoCursor<ClassTake> lessons;
    if (lessons.select("WHERE transDate BETWEEN ? AND ? AND course = ? ORDER BY oid",
                       {dayStart, dayEnd, course_.oid}) == 0)
        return Reference<ClassTake>();
    *found = lessons.get();
    return lessons.currentId();
}

void TAttendanceForm::showLesson(Reference<ClassTake> ref, const ClassTake& lesson) {
    startTime->setText(TimeOfDayText(lesson.transDate));
    hours->setText(FloatText(lesson.hours));
    hourlyRate->setText(FloatText(lesson.hourlyRate));
    showTeacher(lesson.teacher);
    fillGrid(ref);
    lesson_ = ref;
}

void TAttendanceForm::createLesson(const Course& chosen) {
    startTime->setText(TimeOfDayText(chosen.startTime));
    hours->setText(FloatText(chosen.hours));
    hourlyRate->setText(FloatText(chosen.hourlyRate));
    showTeacher(chosen.teacher);
    rows_.clear();
    grid->clearRows();

    ClassTake lesson;
    lesson.transDate = chosenDay();
    SetTimeOfDay(lesson.transDate, TimeOfDayText(chosen.startTime));
    lesson.course = course_;
    lesson.teacher = chosen.teacher;
    lesson.hourlyRate = chosen.hourlyRate;
    lesson.hours = chosen.hours;
    lesson_ = Database().insert(lesson);
}

// One row per attendance record of the lesson, in the order they were
// added, read with one query together with the students' numbers and names.
void TAttendanceForm::fillGrid(Reference<ClassTake> ref) {
    QVector<Row> rows;
    QVector<QStringList> texts;
    {
        SQLite::Statement s = Database().query(
            "SELECT Attendance.oid, Attendance.status, Student.id, Student.chineseName "
            "FROM Attendance LEFT JOIN Student ON Student.oid = Attendance.student "
            "WHERE Attendance.classTake = ? ORDER BY Attendance.oid",
            {ref.oid});
        while (s.executeStep()) {
            Row row;
            row.attendance = Reference<Attendance>(s.getColumn(0).getInt64());
            const int value = s.getColumn(1).getInt();
            row.status = value >= 0 && value < StatusCount ? qint8(value) : qint8(-1);
            const bool known = !s.getColumn(2).isNull();
            texts.push_back({known ? QString::number(s.getColumn(2).getInt()) : QString(),
                             QString::fromUtf8(s.getColumn(3).getText()), StatusText(row.status)});
            rows.push_back(row);
        }
    }
    rows_ = rows;
    grid->beginUpdate();
    grid->setRowCount(rows.size() + 1);
    for (int i = 0; i < texts.size(); ++i)
        grid->setRowTexts(i + 1, texts[i]);
    grid->endUpdate();
}

// A refill of the same lesson keeps the selected row where it can; another
// lesson starts on its first row.
void TAttendanceForm::keepSelectionAfterFill(int previousRow) {
    const int last = grid->rowCount() - 1;
    if (last < 1)
        return;
    grid->setRow(std::clamp(previousRow, 1, last));
}

void TAttendanceForm::showTeacher(Reference<Teacher> ref) {
    const std::optional<Teacher> t = ref ? Database().get(ref) : std::nullopt;
    teacher->setText(t ? PersonText(t->id, t->chineseName) : QString());
}

void TAttendanceForm::refreshCount() {
    count->setText("學生人數: " + QString::number(grid->rowCount() - 1));
}

// --- recording a status ------------------------------------------------------

void TAttendanceForm::gridSelectCell(int col, int row) {
    if (row <= 0 || col < 0 || loading_ || lesson_.isNull() || row > rows_.size())
        return;
    velmoDatabase& db = Database();
    Row& r = rows_[row - 1];
    velmoCursor<Attendance> attendance;
    if (!attendance.at(r.attendance)) {
        db.rollback();
        return;
    }
    const int chosen = selectedStatus();
    attendance->status = qint8(chosen);
    attendance.update();
    r.status = qint8(chosen);
    grid->setCell(2, row, StatusText(chosen));
    db.commit();
}

QColor TAttendanceForm::statusColour(int value) const {
    const QFrame* panels[StatusCount] = {present, absent, leave};
    return panels[value]->palette().color(QPalette::Window);
}

// Paints from what fillGrid and gridSelectCell keep in memory; nothing is
// read from the database here. The heading row is painted by the grid's
// header in the fixed-row colour.
void TAttendanceForm::gridDrawCell(QPainter* painter, int col, int row, const QRect& rect,
                                   bool selected) {
    QColor background = Qt::white;
    QColor text = Qt::black;
    const int value = row >= 1 && row <= rows_.size() ? rows_[row - 1].status : -1;
    if (row <= 0) {
        background = palette().color(QPalette::Button);
    } else if (col == 2 && value >= 0) {
        background = statusColour(value);
    } else if (selected && (col == 0 || col == 1)) {
        background = palette().color(QPalette::Highlight);
        text = Qt::white;
    }
    painter->fillRect(rect, background);
    painter->setPen(text);
    painter->drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      grid->cell(col, row));
}

// --- students of the lesson --------------------------------------------------

void TAttendanceForm::insertActionExecute() {
    if (lesson_.isNull())
        return;
    TStudentListForm chooser(this, true);
    if (ShowModal(&chooser) != QDialog::Accepted)
        return;
    addStudent(ChosenReference<Student>(chooser.grid));
}

void TAttendanceForm::addStudent(Reference<Student> chosen) {
    if (chosen.isNull())
        return;
    velmoDatabase& db = Database();
    const QVariant already =
        db.scalar("SELECT oid FROM Attendance WHERE classTake = ? AND student = ? LIMIT 1",
                  {lesson_.oid, chosen.oid});
    if (already.isValid()) {
        const std::optional<Student> student = db.get(chosen);
        db.rollback();
        InfoBox((student ? PersonText(student->id, student->chineseName) : QString()) +
                    " 已加入在列表上.",
                this);
        return;
    }
    Attendance attendance;
    attendance.status = Present;
    attendance.student = chosen;
    attendance.classTake = lesson_;
    db.insert(attendance);
    loadLesson();
}

void TAttendanceForm::deleteActionExecute() {
    const int row = grid->row();
    if (lesson_.isNull() || row < 1 || row > rows_.size())
        return;
    velmoDatabase& db = Database();
    const Reference<Attendance> ref = rows_[row - 1].attendance;
    QString who;
    {
        SQLite::Statement s = db.query("SELECT Student.id, Student.chineseName FROM Attendance "
                                       "LEFT JOIN Student ON Student.oid = Attendance.student "
                                       "WHERE Attendance.oid = ?",
                                       {ref.oid});
        if (!s.executeStep()) {
            db.rollback();
            return;
        }
        who = PersonText(s.getColumn(0).getInt(), QString::fromUtf8(s.getColumn(1).getText()));
    }
    if (!ConfirmBox("刪除學生 '" + who + "' 的上課記錄嗎?", this)) {
        db.rollback();
        return;
    }
    db.remove(ref);
    loadLesson();
}

void TAttendanceForm::addEnrollButtonClick() {
    if (course_.isNull() || lesson_.isNull())
        return;
    if (grid->rowCount() > 1) {
        InfoBox("有學生在列表中不能使用這個功能.", this);
        return;
    }
    velmoDatabase& db = Database();
    const std::optional<Course> chosen = db.get(course_);
    if (!chosen) {
        db.rollback();
        return;
    }
    for (const Reference<Student>& student : chosen->students) {
        Attendance attendance;
        attendance.status = Present;
        attendance.student = student;
        attendance.classTake = lesson_;
        db.insert(attendance);
    }
    loadLesson();
}

// --- the lesson's own values -------------------------------------------------

bool TAttendanceForm::readNumberBox(QLineEdit* box, const QString& label, double& value) {
    if (ParseFiniteNumber(box->text(), value, true))
        return true;
    InfoBox(label + " '" + box->text() + "' 不是有效的數字.", this);
    box->setFocus();
    return false;
}

void TAttendanceForm::updateButtonClick() {
    if (course_.isNull())
        return;
    FlagScope loading(loading_);
    velmoDatabase& db = Database();
    ClassTake lesson;
    const Reference<ClassTake> ref = findLessonOfDay(&lesson);
    if (!ref) {
        db.rollback();
        return;
    }
    double newHours = 0, newRate = 0;
    if (!readNumberBox(hours, "小時:", newHours) ||
        !readNumberBox(hourlyRate, "費用/小時:", newRate)) {
        db.rollback();
        return;
    }
    // The day stays: a time that is not a time of day on the clock keeps
    // the lesson's time as it was.
    dbDateTime when = lesson.transDate;
    if (SetTimeOfDay(when, startTime->text()) && TimeOfDayText(when) == startTime->text())
        lesson.transDate = when;
    lesson.hours = float(newHours);
    lesson.hourlyRate = float(newRate);
    db.update(ref, lesson);
    db.commit();
    startTime->setText(TimeOfDayText(lesson.transDate));
    hours->setText(FloatText(lesson.hours));
    hourlyRate->setText(FloatText(lesson.hourlyRate));
    loading.release();
    InfoBox("課堂成功更改.", this);
}

void TAttendanceForm::selectTeacherButtonClick() {
    if (lesson_.isNull())
        return;
    TTeacherListForm chooser(this, true);
    if (ShowModal(&chooser) != QDialog::Accepted)
        return;
    const Reference<Teacher> chosen = ChosenReference<Teacher>(chooser.grid);
    if (chosen.isNull())
        return;
    velmoDatabase& db = Database();
    velmoCursor<ClassTake> lesson;
    if (!lesson.at(lesson_)) {
        db.rollback();
        return;
    }
    lesson->teacher = chosen;
    lesson.update();
    showTeacher(chosen);
    db.commit();
}

// --- printing and closing ----------------------------------------------------

void TAttendanceForm::printButtonClick() {
    TPrintPreviewForm preview(this);
    {
        // The colour panels are a legend for the screen only.
        struct PanelsHidden {
            QFrame* panels[StatusCount];
            ~PanelsHidden() {
                for (QFrame* p : panels)
                    p->show();
            }
        } hidden{{present, absent, leave}};
        for (QFrame* p : hidden.panels)
            p->hide();
        PrintFormControls(&preview, this, 100, 50);
    }
    Database().commit();
    ShowModal(&preview);
}

void TAttendanceForm::saveActionExecute() {
    accept();
}

void TAttendanceForm::cancelActionExecute() {
    reject();
}

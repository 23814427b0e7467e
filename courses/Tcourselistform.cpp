#include "Tcourselistform.h"

#include "Datetime.h"
#include "Gridexport.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Numbertext.h"
#include "Platformseams.h"
#include "Stringgrid.h"
#include "Tcourseform.h"
#include "Tprintpreviewform.h"
#include "Uppercasevalidator.h"
#include "Velmodatabase.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int PanelButtonWidth = 100;
constexpr int PanelButtonHeight = 33;

QLabel* placeLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The condition after "FROM Course LEFT JOIN Teacher ...": every typed text
// is a parameter, so quotes, "%" and "_" are taken literally.
struct CourseFilter {
    QString condition;
    QVariantList params;

    void add(const QString& test, const QVariantList& values) {
        condition += condition.isEmpty() ? "WHERE " : " AND ";
        condition += test;
        params += values;
    }
};

} // namespace

TCourseListForm::TCourseListForm(QWidget* owner, bool choosing) : QDialog(owner) {
    setObjectName("TCourseListForm");
    setWindowTitle("課堂列表");
    buildActionPanel();
    buildSearchPanel();
    buildGrid();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(actionPanel);
    layout->addWidget(searchPanel);
    layout->addWidget(grid, 1);
    AddHelpAction(this, "courselist.htm");
    if (choosing)
        actionPanel->hide();
    Maximize(this);
    sortBy->setCurrentIndex(0);
    fillGrid();
}

void TCourseListForm::buildActionPanel() {
    actionPanel = new QWidget(this);
    actionPanel->setObjectName("actionPanel");
    actionPanel->setFixedHeight(PanelButtonHeight + 16);
    struct Command {
        QAction*& action;
        const char* name;
        const char* caption;
        Qt::Key key;
        void (TCourseListForm::*handler)();
        const char* button;
    };
    const Command commands[] = {
        {insertAction, "insertAction", "加入 F2", Qt::Key_F2, &TCourseListForm::insertActionExecute,
         "insertButton"},
        {updateAction, "updateAction", "更改 F3", Qt::Key_F3, &TCourseListForm::updateActionExecute,
         "updateButton"},
        {deleteAction, "deleteAction", "刪除 F4", Qt::Key_F4, &TCourseListForm::deleteActionExecute,
         "deleteButton"},
        {exportAction, "exportAction", "輸出 F5", Qt::Key_F5, &TCourseListForm::exportActionExecute,
         "exportButton"},
        {printAction, "printAction", "列印 F11", Qt::Key_F11, &TCourseListForm::printActionExecute,
         "printButton"},
        {closeAction, "closeAction", "關閉 Esc", Qt::Key_Escape,
         &TCourseListForm::closeActionExecute, "closeButton"},
    };
    int left = 8;
    for (const Command& c : commands) {
        auto handler = c.handler;
        c.action =
            MakeAction(this, c.name, c.caption, c.key, [this, handler] { (this->*handler)(); });
        MakeActionButton(actionPanel, c.button, c.action, left, 8, PanelButtonWidth,
                         PanelButtonHeight);
        left += PanelButtonWidth + 4;
    }
}

void TCourseListForm::buildSearchPanel() {
    searchPanel = new QWidget(this);
    searchPanel->setObjectName("searchPanel");
    searchPanel->setFixedHeight(40);
    placeLabel(searchPanel, "編號:", 8, 8, 40);
    code = new QLineEdit(searchPanel);
    code->setObjectName("code");
    code->setGeometry(52, 8, 100, 24);
    UpperCaseValidator::attachTo(code);
    placeLabel(searchPanel, "名稱:", 160, 8, 40);
    title = new QLineEdit(searchPanel);
    title->setObjectName("title");
    title->setGeometry(204, 8, 180, 24);
    placeLabel(searchPanel, "排序:", 392, 8, 40);
    sortBy = new QComboBox(searchPanel);
    sortBy->setObjectName("sortBy");
    sortBy->addItems({"編號", "名稱"});
    sortBy->setGeometry(436, 8, 80, 24);
    notComplete = new QCheckBox("只顯示未完結課堂", searchPanel);
    notComplete->setObjectName("notComplete");
    notComplete->setGeometry(532, 8, 160, 24);
    notComplete->setChecked(true);
    searchButton = new QPushButton("尋找", searchPanel);
    searchButton->setObjectName("searchButton");
    searchButton->setGeometry(700, 6, 80, 28);
    searchButton->setAutoDefault(false);

    code->installEventFilter(this);
    title->installEventFilter(this);
    connect(searchButton, &QPushButton::clicked, this, &TCourseListForm::searchButtonClick);
    connect(sortBy, &QComboBox::currentIndexChanged, this, &TCourseListForm::searchButtonClick);
    connect(notComplete, &QCheckBox::clicked, this, &TCourseListForm::searchButtonClick);
}

void TCourseListForm::buildGrid() {
    grid = new StringGrid(this);
    grid->setObjectName("grid");
    grid->setColCount(7);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setRowTexts(0, {"ID", "編號", "名稱", "教師", "時間", "小時", "$/小時"});
    grid->setColWidths({1, 80, 200, 240, 50, 50, 60});
    grid->installEventFilter(this);
    connect(grid, &StringGrid::cellDoubleClicked, this, [this](int, int row) {
        // A double-click on the heading picks nothing.
        if (row >= 1)
            gridDblClick();
    });
}

bool TCourseListForm::choosing() const {
    return actionPanel->isHidden();
}

Reference<Course> TCourseListForm::selectedCourse() const {
    const int row = grid->selectionTop();
    if (row < 1)
        return Reference<Course>();
    return Reference<Course>(grid->cell(0, row).toLongLong());
}

void TCourseListForm::fillGrid(Reference<Course> show) {
    CourseFilter filter;
    if (notComplete->isChecked())
        filter.add("Course.completeDate > ?", {NowStamp()});
    const QString codeText = code->text().trimmed();
    if (!codeText.isEmpty())
        filter.add("substr(Course.code, 1, ?) = ?", {int(codeText.toUcs4().size()), codeText});
    const QString titleText = title->text().trimmed();
    if (!titleText.isEmpty())
        filter.add("instr(Course.title, ?) > 0", {titleText});
    const QString order = sortBy->currentIndex() == 1
                              ? " ORDER BY Course.title COLLATE CP950, Course.oid"
                              : " ORDER BY Course.code COLLATE CP950, Course.oid";

    velmoDatabase& db = Database();
    SQLite::Statement q = db.query(
        ("SELECT Course.oid, Course.code, Course.title, Teacher.id, Teacher.chineseName, "
         "Course.startTime, Course.hours, Course.hourlyRate FROM Course LEFT JOIN Teacher ON "
         "Teacher.oid = Course.teacher " +
         filter.condition + order)
            .toStdString(),
        filter.params);
    grid->beginUpdate();
    grid->clearRows();
    int showRow = 1;
    while (q.executeStep()) {
        const int row = grid->rowCount();
        const qint64 oid = q.getColumn(0).getInt64();
        const QString teacher = q.getColumn(3).isNull()
                                    ? QString()
                                    : QString::number(q.getColumn(3).getInt()) + " " +
                                          QString::fromUtf8(q.getColumn(4).getText());
        grid->setRowTexts(row, {QString::number(oid), QString::fromUtf8(q.getColumn(1).getText()),
                                QString::fromUtf8(q.getColumn(2).getText()), teacher,
                                TimeOfDayText(q.getColumn(5).getInt64()),
                                FloatText(q.getColumn(6).getDouble()),
                                FloatText(q.getColumn(7).getDouble())});
        if (oid == show.oid)
            showRow = row;
    }
    grid->endUpdate();
    const bool empty = grid->rowCount() == 1;
    if (!empty)
        grid->setRow(showRow);
    db.commit();
    if (empty && isVisible())
        InfoBox("沒有資料.", this);
}

void TCourseListForm::searchButtonClick() {
    fillGrid();
}

bool TCourseListForm::searchKeyPress(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    fillGrid();
    return true;
}

bool TCourseListForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == code || watched == title)
        return searchKeyPress(key);
    // A chooser also takes the course on Enter, as on a double-click.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == grid && enter && choosing()) {
        gridDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TCourseListForm::codeExists(const QString& codeText) {
    return Database().scalar("SELECT 1 FROM Course WHERE code = ? LIMIT 1", {codeText}).isValid();
}

void TCourseListForm::runCourseForm(TCourseForm& form,
                                    const std::function<bool(TCourseForm&)>& store) {
    while (ShowModal(&form) == QDialog::Accepted) {
        try {
            if (store(form))
                return;
        } catch (...) {
            Database().rollback();
            throw;
        }
    }
}

void TCourseListForm::insertActionExecute() {
    if (choosing())
        return;
    TCourseForm form(this);
    runCourseForm(form, [this](TCourseForm& f) {
        if (codeExists(f.code->text())) {
            InfoBox("編號已存在", this);
            return false;
        }
        Course course;
        if (!f.fillRecord(course))
            return false;
        fillGrid(Database().insert(course));
        return true;
    });
}

void TCourseListForm::updateActionExecute() {
    if (choosing())
        return;
    const Reference<Course> ref = selectedCourse();
    const std::optional<Course> stored = ref ? Database().get(ref) : std::nullopt;
    if (!stored) {
        Database().commit();
        InfoBox("沒有資料.", this);
        return;
    }
    TCourseForm form(this);
    form.fillForm(*stored);
    Database().commit();
    runCourseForm(form, [this, ref](TCourseForm& f) {
        velmoCursor<Course> course;
        if (!course.at(ref)) {
            fillGrid();
            return true;
        }
        if (f.code->text() != course->code && codeExists(f.code->text())) {
            InfoBox("編號已存在", this);
            return false;
        }
        if (!f.fillRecord(course.get()))
            return false;
        course.update();
        fillGrid(ref);
        return true;
    });
}

void TCourseListForm::deleteActionExecute() {
    if (choosing())
        return;
    const Reference<Course> ref = selectedCourse();
    velmoCursor<Course> course;
    if (!ref || !course.at(ref)) {
        Database().commit();
        InfoBox("沒有資料.", this);
        return;
    }
    if (!ConfirmBox("刪除編號 '" + course->code + "' 會同時刪除這課堂的所有上課記錄, 刪除嗎?",
                    this)) {
        Database().rollback();
        return;
    }
    try {
        // The lessons take their attendance records with them; the course
        // takes its enrolment. All of it is one transaction.
        Database().execute("DELETE FROM ClassTake WHERE course = ?", {ref.oid});
        course.remove();
        fillGrid();
    } catch (...) {
        Database().rollback();
        throw;
    }
}

void TCourseListForm::exportActionExecute() {
    if (choosing())
        return;
    ExportGrid(this, grid, ExportForm::List);
}

void TCourseListForm::printActionExecute() {
    if (choosing())
        return;
    PrintGridWindow(this, "", 130, grid, -1);
}

void TCourseListForm::closeActionExecute() {
    reject();
}

void TCourseListForm::gridDblClick() {
    if (!choosing()) {
        updateActionExecute();
        return;
    }
    if (grid->selectionTop() >= 1)
        accept();
}

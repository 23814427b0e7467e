#include "Tmainform.h"

#include "Backupstrip.h"
#include "Cp950.h"
#include "Helpfiles.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Otherdesks.h"
#include "Settingsstore.h"
#include "Staffbar.h"
#include "Storecall.h"
#include "Tattendanceform.h"
#include "Tbackupform.h"
#include "Tcentredetailsform.h"
#include "Tcentrenameform.h"
#include "Tclassscheduleform.h"
#include "Tcourselistform.h"
#include "Tenrollform.h"
#include "Tfeesform.h"
#include "Treportform.h"
#include "Tstatisticsform.h"
#include "Tstudentenrollform.h"
#include "Tstudentlistform.h"
#include "Tteacherlistform.h"
#include "Velmodatabase.h"
#include "Windowactions.h"
#include "Windowhooks.h"
#include "Windowplacement.h"
#include "Windowwiring.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Creates a module window owned by the main window, shows it modally and
// destroys it when it closes.
template <typename Window> void runModule(QWidget* owner) {
    Window window(owner);
    ShowModal(&window);
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    ConnectWindowHooks();
    setObjectName("TMainForm");
    setWindowTitle("補習社管理系統");
    resize(800, 600);

    companyName = new QLabel(this);
    companyName->setObjectName("companyName");
    companyName->setGeometry(0, 16, 800, 72);
    companyName->setAlignment(Qt::AlignCenter);
    QFont f("URW Gothic");
    f.setPixelSize(48);
    f.setBold(true);
    companyName->setFont(f);
    QPalette p = companyName->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    companyName->setPalette(p);
    companyName->setToolTip("按兩下更改補習社名稱");
    companyName->installEventFilter(this);

    auto add = [this](const char* name, const char* caption, QKeySequence key,
                      void (TMainForm::*handler)()) {
        QAction* a = MakeAction(this, name, caption, key, [this, handler] { (this->*handler)(); });
        ActionList1 << a;
        return a;
    };
    helpAction = add("helpAction", "說明 F1", Qt::Key_F1, &TMainForm::helpActionExecute);
    teacherAction = add("teacherAction", "教師 F2", Qt::Key_F2, &TMainForm::teacherActionExecute);
    studentAction = add("studentAction", "學生 F3", Qt::Key_F3, &TMainForm::studentActionExecute);
    courseAction = add("courseAction", "課堂 F4", Qt::Key_F4, &TMainForm::courseActionExecute);
    studentEnrollAction = add("studentEnrollAction", "學生登記 F5", Qt::Key_F5,
                              &TMainForm::studentEnrollActionExecute);
    enrolmentAction =
        add("enrolmentAction", "課堂登記 F6", Qt::Key_F6, &TMainForm::enrolmentActionExecute);
    classScheduleAction = add("classScheduleAction", "教師授課表 F7", Qt::Key_F7,
                              &TMainForm::classScheduleActionExecute);
    attendanceAction =
        add("attendanceAction", "上課登記 F8", Qt::Key_F8, &TMainForm::attendanceActionExecute);
    reportAction = add("reportAction", "報表 F9", Qt::Key_F9, &TMainForm::reportActionExecute);
    backupAction =
        add("backupAction", "資料庫備份 F10", Qt::Key_F10, &TMainForm::backupActionExecute);
    feesAction = add("feesAction", "學費 F11", Qt::Key_F11, &TMainForm::feesActionExecute);
    exitAction = add("exitAction", "離開 F12", Qt::Key_F12, &TMainForm::exitActionExecute);
    // The owner's audit trail, beside the reports (not one of the twelve
    // module keys).
    auditAction = MakeAction(this, "auditAction", "稽核記錄 Shift+F9", Qt::SHIFT | Qt::Key_F9,
                             [this] { auditActionExecute(); });
    statisticsAction = MakeAction(this, "statisticsAction", "統計 Ctrl+T", Qt::CTRL | Qt::Key_T,
                                  [this] { statisticsActionExecute(); });
    centreAction = MakeAction(this, "centreAction", "補習社資料 Ctrl+D", Qt::CTRL | Qt::Key_D,
                              [this] { centreActionExecute(); });
    buildButtons();
    staffBar = new StaffBar(this);
    placeAuditButton();
    placeBackupStrip();
    CentreOnScreen(this);
}

// The audit trail's button stands in the staff strip along the bottom,
// left of 職員帳戶, where the member's name leaves room.
void TMainForm::placeAuditButton() {
    const QRect bar = staffBar->geometry();
    auto* audit = MakeActionButton(this, "auditButton", auditAction, bar.width() - 556,
                                   bar.top() + 6, 152, 32);
    audit->setFocusPolicy(Qt::NoFocus);
    audit->raise();
    staffBar->memberText->setFixedWidth(bar.width() - 580);
}

// The daily backup's progress, between the last row of buttons and the
// staff strip, while it runs.
void TMainForm::placeBackupStrip() {
    backupStrip = new BackupStrip(this);
    const QRect bar = staffBar->geometry();
    backupStrip->setGeometry(0, bar.top() - 23, width(), 22);
}

void TMainForm::buildButtons() {
    // Four rows of three places.
    struct Place {
        QAction* action;
        int row, col, span;
    };
    const Place places[] = {
        {teacherAction, 0, 0, 1},       {studentAction, 0, 1, 1},   {courseAction, 0, 2, 1},
        {studentEnrollAction, 1, 0, 1}, {enrolmentAction, 1, 1, 1}, {classScheduleAction, 1, 2, 1},
        {attendanceAction, 2, 0, 1},    {reportAction, 2, 1, 1},    {backupAction, 2, 2, 1},
        {helpAction, 3, 0, 1},          {feesAction, 3, 1, 1},      {exitAction, 3, 2, 1},
    };
    QFont f = font();
    f.setPixelSize(24);
    f.setBold(true);
    for (const Place& p : places) {
        const int left = 70 + p.col * 230;
        const int top = 110 + p.row * 115;
        const int width = 200 + (p.span - 1) * 230;
        auto* b = MakeActionButton(this, p.action->objectName().replace("Action", "Button"),
                                   p.action, left, top, width, 80);
        b->setFont(f);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The statistics sit in the top corner, clear of the module buttons
    // and of the staff strip along the bottom.
    auto* statistics = MakeActionButton(this, "statisticsButton", statisticsAction, 8, 8, 110, 28);
    statistics->setFocusPolicy(Qt::NoFocus);
    // The centre's details in the other top corner.
    auto* centre = MakeActionButton(this, "centreButton", centreAction, 800 - 8 - 150, 8, 150, 28);
    centre->setFocusPolicy(Qt::NoFocus);
    // The backup button names both of its tasks.
    if (auto* b = findChild<QPushButton*>("backupButton")) {
        QObject::disconnect(backupAction, &QAction::changed, b, nullptr);
        b->setText("備份/修復 F10");
        connect(backupAction, &QAction::changed, b,
                [this, b] { b->setEnabled(backupAction->isEnabled()); });
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TMainForm::FormShow() {
    startupFailed = false;
    velmoDatabase& db = Database();
    // A server that keeps staff accounts asks the member before it opens.
    const bool opened =
        db.open("Tavelin") || (db.needsLogIn() && staffBar->openServerWithLogIn("Tavelin"));
    if (staffBar->endedWithoutLogIn()) {
        startupFailed = true;
        return;
    }
    if (!opened) {
        // The cause follows on a second line.
        const QString reason = db.lastError();
        refuseStartup(reason.isEmpty() ? "資料庫開啟錯誤." : "資料庫開啟錯誤.\n" + reason);
        return;
    }
    if (db.attachedProcesses() >= 2) {
        refuseStartup("資料庫不能同時開啟.");
        return;
    }
    if (!staffBar->logInAfterOpen()) {
        startupFailed = true;
        return;
    }
    // Another desk's new centre name shows here as well.
    OtherDesks::instance().follow();
    connect(&OtherDesks::instance(), &OtherDesks::changed, this, &TMainForm::showCentreName,
            Qt::UniqueConnection);
    // A centre without a name (never given, or left blank by an older
    // version) is asked for one.
    QString name;
    StoreCall(this, [&] { name = SettingsStore().centreName(); });
    if (name.trimmed().isEmpty())
        AskCentreName(this);
    showCentreName();
    // The daily backup runs while the clerk works; the strip shows it.
    backupStrip->startDailyBackup();
}

void TMainForm::refuseStartup(const QString& message) {
    InfoBox(message, this);
    startupFailed = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::showCentreName() {
    QString name;
    if (!StoreCall(this, [&] { name = SettingsStore().centreName(); }))
        return;
    companyName->setText(name);
    QFont f = companyName->font();
    if (Cp950Length(name) > 30)
        f.setPointSize(20);
    else
        f.setPixelSize(48);
    companyName->setFont(f);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == companyName && event->type() == QEvent::MouseButtonDblClick &&
        Database().isOpen() && !startupFailed) {
        centreActionExecute();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    velmoDatabase& db = Database();
    // A copy refused because another copy has the file makes no backup.
    if (!db.isOpen() || db.attachedProcesses() >= 2) {
        event->accept();
        return;
    }
    if (!startupFailed) {
        if (!ConfirmBox("關閉系統?", this)) {
            event->ignore();
            return;
        }
        hide();
        for (QAction* a : ActionList1)
            a->setEnabled(false);
    }
    OtherDesks::instance().stop();
    // The daily backup under way is finished, never cut off.
    backupStrip->waitForEnd();
    TBackupForm backup(this);
    backup.ExitBackup();
    event->accept();
}

void TMainForm::helpActionExecute() {
    OpenHelp("index.htm", this);
}
void TMainForm::teacherActionExecute() {
    runModule<TTeacherListForm>(this);
}
void TMainForm::studentActionExecute() {
    runModule<TStudentListForm>(this);
}
void TMainForm::courseActionExecute() {
    runModule<TCourseListForm>(this);
}
void TMainForm::studentEnrollActionExecute() {
    runModule<TStudentEnrollForm>(this);
}
void TMainForm::enrolmentActionExecute() {
    runModule<TEnrollForm>(this);
}
void TMainForm::classScheduleActionExecute() {
    runModule<TClassScheduleForm>(this);
}
void TMainForm::attendanceActionExecute() {
    runModule<TAttendanceForm>(this);
}
void TMainForm::auditActionExecute() {
    if (Database().isOpen())
        ShowAuditTrail(this);
}
void TMainForm::statisticsActionExecute() {
    if (Database().isOpen())
        runModule<TStatisticsForm>(this);
}

// The centre's details, its name among them; the name shown follows.
void TMainForm::centreActionExecute() {
    if (!Database().isOpen() || startupFailed)
        return;
    if (EditCentreDetails(this))
        showCentreName();
}
void TMainForm::reportActionExecute() {
    runModule<TReportForm>(this);
}
void TMainForm::backupActionExecute() {
    // A restore would replace the records the daily backup is reading.
    if (backupStrip->running()) {
        InfoBox("每日備份正在進行, 請在備份完成後再開啟備份視窗.", this);
        return;
    }
    runModule<TBackupForm>(this);
}
void TMainForm::feesActionExecute() {
    runModule<TFeesForm>(this);
}
void TMainForm::exitActionExecute() {
    close();
}

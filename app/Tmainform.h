// The main window: a launcher with one button per module, reached also by
// F1 to F12. Showing it the first time opens the database and starts the
// daily backup, which runs while the window is used; closing it asks
// "關閉系統?", waits for the daily backup and makes the exit backup.
#pragma once

#include <QWidget>

class BackupStrip;
class QAction;
class QLabel;
class QPushButton;
class StaffBar;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    QLabel* companyName;
    QList<QAction*> ActionList1;
    QAction* helpAction;
    QAction* teacherAction;
    QAction* studentAction;
    QAction* courseAction;
    QAction* studentEnrollAction;
    QAction* enrolmentAction;
    QAction* classScheduleAction;
    QAction* attendanceAction;
    QAction* reportAction;
    QAction* backupAction;
    QAction* feesAction;
    QAction* exitAction;
    QAction* auditAction;
    QAction* statisticsAction;
    QAction* centreAction;
    // Who is logged in, with 職員帳戶, 登出 and 鎖定.
    StaffBar* staffBar;
    // The daily backup's progress while it runs beside the clerk's work.
    BackupStrip* backupStrip;

    // Set when the window closes itself after a start-up failure.
    bool startupFailed = false;

    void FormShow();
    // Shows the stored centre name in companyName.
    void showCentreName();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void helpActionExecute();
    void teacherActionExecute();
    void studentActionExecute();
    void courseActionExecute();
    void studentEnrollActionExecute();
    void enrolmentActionExecute();
    void classScheduleActionExecute();
    void attendanceActionExecute();
    void reportActionExecute();
    void backupActionExecute();
    void feesActionExecute();
    void exitActionExecute();
    void auditActionExecute();
    void statisticsActionExecute();
    void centreActionExecute();

    void buildButtons();
    void placeAuditButton();
    void placeBackupStrip();

    void refuseStartup(const QString& message);
    bool shown_ = false;
};

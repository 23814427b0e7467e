// The main window: start-up in an empty folder, the centre name, the
// refusals of a second copy and of a file that cannot be opened, the exit
// question, the function keys and the layout.
#include "Testsupport.h"

#include "Backupstrip.h"
#include "Datetime.h"
#include "Platformseams.h"
#include "Settingsstore.h"
#include "Thelpform.h"
#include "Tmainform.h"
#include "Velmodatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <SQLiteCpp/Database.h>

namespace {

// The program started in a new empty folder: the database closed and
// forgotten, the folder current. The main window opens the database itself.
class EmptyFolder {
public:
    EmptyFolder() : previous_(QDir::currentPath()) {
        forgetDatabase();
        QDir::setCurrent(dir_.path());
    }
    ~EmptyFolder() {
        forgetDatabase();
        QDir::setCurrent(previous_);
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }

private:
    static void forgetDatabase() {
        Database().close();
        Database().databaseFolder.clear();
    }
    QTemporaryDir dir_;
    QString previous_;
};

// Answers the centre-name question by typing the name and pressing Enter.
ModalScript::Step typeCentreName(const QString& name) {
    return [name](QDialog* d) {
        return ModalScript::drive(d, [name](QDialog* d) {
            auto* box = d->findChild<QLineEdit*>("centreName");
            QVERIFY(box);
            box->setFocus();
            box->selectAll();
            // Chinese is typed through the input method: it commits the text.
            QInputMethodEvent typing;
            typing.setCommitString(name);
            QApplication::sendEvent(box, &typing);
            PressKey(d, Qt::Key_Return);
        });
    };
}

void activate(QWidget* w) {
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

bool allActionsEnabled(const TMainForm& w, bool enabled) {
    for (QAction* a : w.ActionList1)
        if (a->isEnabled() != enabled)
            return false;
    return !w.ActionList1.isEmpty();
}

qint64 tableCount() {
    return Database()
        .scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Student', "
                "'Teacher', 'Course', 'ClassTake', 'Attendance', 'BackupRecord', "
                "'PrintPreviewSetup', 'Mail', 'MailSetup')")
        .toLongLong();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void startsInEmptyFolderAndEndsOnF12();
    void centreNameIsAskedUntilStored();
    void blankCentreNameIsRefused();
    void secondCopyIsRefusedWithoutTheExitQuestion();
    void unreadableDatabaseIsRefused();
    void databaseHeldByAnotherProgramEndsTheStart();
    void secondCopyThroughAnotherFolderLeavesNothing();
    void dailyBackupRunsBesideTheWorkAndTheExitWaitsForIt();
    void functionKeysF1AndF11();
    void longCentreNamesGetTheSmallerFont_data();
    void longCentreNamesGetTheSmallerFont();
    void doubleClickChangesTheCentreName();
    void layout();
};

void TestMainForm::startsInEmptyFolderAndEndsOnF12() {
    EmptyFolder folder;
    ModalScript s;
    s.then(typeCentreName("明德補習社"));
    TMainForm w;
    w.show();
    QCOMPARE(s.shown, QStringList({"TCentreNameForm"}));
    QVERIFY(QFile::exists(folder.file("Tavelin.vel")));
    QCOMPARE(tableCount(), 9);
    QCOMPARE(w.companyName->text(), QString("明德補習社"));
    QCOMPARE(CentreName(Database()), QString("明德補習社"));
    QVERIFY(!w.startupFailed);
    // The automatic backups' defaults are written at the first start.
    QCOMPARE(Database().scalar("SELECT COUNT(*) FROM BackupRecord").toInt(), 1);
    activate(&w);

    s.no();
    PressKey(&w, Qt::Key_F12);
    QCOMPARE(s.messages, QStringList({"關閉系統?"}));
    QVERIFY(w.isVisible());
    QVERIFY(allActionsEnabled(w, true));
    QVERIFY(Database().isOpen());

    s.yes();
    PressKey(&w, Qt::Key_F12);
    QCOMPARE(s.messages, QStringList({"關閉系統?", "關閉系統?"}));
    QVERIFY(!w.isVisible());
    QVERIFY(allActionsEnabled(w, false));
    QCOMPARE(s.pending(), 0);
    // Everything was committed: the name is in the file.
    Database().close();
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(CentreName(Database()), QString("明德補習社"));
}

// The first start of the day shows the window at once with the daily
// backup under way in its strip: the clerk's changes go in meanwhile, the
// backup window waits for it, and closing the program waits for it with a
// message; it ends whole, with no work file left.
void TestMainForm::dailyBackupRunsBesideTheWorkAndTheExitWaitsForIt() {
    EmptyFolder folder;
    {
        velmoDatabase records;
        QVERIFY(records.open("Tavelin"));
        SettingsStore(records).saveCentreName("明德補習社");
        for (int i = 1; i <= 3000; ++i) {
            Student s;
            s.id = i;
            s.chineseName = QString("學生%1").arg(i);
            s.remark = QString("備註").repeated(300);
            records.insert(s);
        }
        const qint64 yesterday = ToDbDateTime(QDateTime::currentDateTime().addDays(-1));
        records.execute("INSERT INTO BackupRecord(everyday, lastBackupDate) VALUES(1, ?)",
                        {yesterday});
        records.commit();
    }
    ModalScript s;
    TMainForm w;
    w.show();
    QVERIFY(!w.startupFailed);
    QVERIFY(w.backupStrip->running());
    QVERIFY(w.backupStrip->isVisible());
    activate(&w);

    Student late;
    late.id = 9001;
    late.chineseName = "備份期間加入";
    Database().insert(late);
    Database().commit();
    s.ok();
    PressKey(&w, Qt::Key_F10);
    QCOMPARE(s.messages, QStringList({"每日備份正在進行, 請在備份完成後再開啟備份視窗."}));

    bool waitShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            waitShown |= top->objectName() == "backupWait" && top->isVisible();
    });
    look.start(5);
    s.yes();
    PressKey(&w, Qt::Key_F12);
    QVERIFY(!w.isVisible());
    QVERIFY(waitShown);
    QVERIFY(!w.backupStrip->running());
    QCOMPARE(s.pending(), 0);
    QVERIFY(QFile::exists(folder.file("Tavelin0.vbf")));
    QCOMPARE(QDir(folder.path()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestMainForm::centreNameIsAskedUntilStored() {
    EmptyFolder folder;
    {
        ModalScript s;
        s.keys([](QDialog* d) { PressKey(d, Qt::Key_Escape); });
        TMainForm w;
        w.show();
        QCOMPARE(s.shown, QStringList({"TCentreNameForm"}));
        QCOMPARE(w.companyName->text(), QString(""));
        QVERIFY(!SettingsStore().hasCentreName());
        Database().commit();
    }
    {
        ModalScript s;
        s.then(typeCentreName("O'Neil 學堂"));
        TMainForm w;
        w.show();
        QCOMPARE(w.companyName->text(), QString("O'Neil 學堂"));
    }
    {
        // Once stored, the next start asks nothing.
        ModalScript s;
        TMainForm w;
        w.show();
        QVERIFY(s.shown.isEmpty());
        QCOMPARE(w.companyName->text(), QString("O'Neil 學堂"));
    }
}

void TestMainForm::blankCentreNameIsRefused() {
    EmptyFolder folder;
    {
        // Blanks only: refused with a message, the form comes back with
        // what was typed, and a real name is then taken.
        QString typedBack;
        ModalScript s;
        s.then(typeCentreName("   ")).ok().then([&](QDialog* d) {
            typedBack = d->findChild<QLineEdit*>("centreName")->text();
            return typeCentreName("明德")(d);
        });
        TMainForm w;
        w.show();
        QCOMPARE(s.messages, QStringList{"補習社名稱不能空白."});
        QCOMPARE(s.shown, QStringList({"TCentreNameForm", "TYesNoForm", "TCentreNameForm"}));
        QCOMPARE(typedBack, QString("   "));
        QCOMPARE(w.companyName->text(), QString("明德"));
        // An empty name left by an older version is asked for again.
        SettingsStore().saveCentreName("");
        Database().commit();
    }
    {
        ModalScript s;
        s.then(typeCentreName("啟思"));
        TMainForm w;
        w.show();
        QCOMPARE(s.shown, QStringList{"TCentreNameForm"});
        QCOMPARE(w.companyName->text(), QString("啟思"));
    }
}

void TestMainForm::secondCopyIsRefusedWithoutTheExitQuestion() {
    EmptyFolder folder;
    velmoDatabase firstCopy;
    QVERIFY(firstCopy.open("Tavelin"));
    ModalScript s;
    s.ok();
    TMainForm w;
    w.show();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(s.messages, QStringList({"資料庫不能同時開啟."}));
    QCOMPARE(s.shown, QStringList({"TYesNoForm"}));
    QVERIFY(w.startupFailed);
}

void TestMainForm::unreadableDatabaseIsRefused() {
    EmptyFolder folder;
    const QByteArray garbage = QByteArray("not a database, 並非資料庫\n").repeated(200);
    {
        QFile f(folder.file("Tavelin.vel"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ModalScript s;
    s.ok();
    TMainForm w;
    w.show();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(s.messages.size(), 1);
    QVERIFY2(s.messages[0].startsWith("資料庫開啟錯誤.\n資料庫檔案已損壞."),
             qPrintable(s.messages[0]));
    QVERIFY(w.startupFailed);
    QFile f(folder.file("Tavelin.vel"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

void TestMainForm::databaseHeldByAnotherProgramEndsTheStart() {
    EmptyFolder folder;
    {
        velmoDatabase make;
        QVERIFY(make.open("Tavelin"));
        SettingsStore(make).saveCentreName("明德");
    }
    const QByteArray before = fileBytes(folder.file("Tavelin.vel"));
    SQLite::Database other(folder.file("Tavelin.vel").toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    ModalScript s;
    s.ok();
    QElapsedTimer timer;
    timer.start();
    {
        TMainForm w;
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(w.startupFailed);
    }
    QVERIFY(timer.elapsed() < 10000);
    // One message naming the cause; no name question, no exit question.
    QCOMPARE(s.messages.size(), 1);
    const QStringList lines = s.messages[0].split('\n');
    QCOMPARE(lines.value(0), QString("資料庫開啟錯誤."));
    QCOMPARE(lines.value(1), QString("資料庫正被另一個程式使用, 請稍後再試."));
    QCOMPARE(s.shown, QStringList({"TYesNoForm"}));
    QVERIFY(!Database().isOpen());
    other.exec("ROLLBACK");
    QCOMPARE(fileBytes(folder.file("Tavelin.vel")), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tavelin.vel"}));
}

void TestMainForm::secondCopyThroughAnotherFolderLeavesNothing() {
    EmptyFolder folder;
    velmoDatabase firstCopy;
    QVERIFY(firstCopy.open("Tavelin"));
    // The first copy backs up at every exit: a second copy must not.
    SettingsStore settings(firstCopy);
    BackupRecord r = settings.backupSettings();
    r.everytime = true;
    settings.saveBackupSettings(r);
    // The same file in another folder (a hard link).
    QTemporaryDir elsewhere;
    QVERIFY(::link(QFile::encodeName(folder.file("Tavelin.vel")).constData(),
                   QFile::encodeName(elsewhere.filePath("Tavelin.vel")).constData()) == 0);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray before = fileBytes(folder.file("Tavelin.vel"));
    QDir::setCurrent(elsewhere.path());

    ModalScript s;
    s.ok();
    {
        TMainForm w;
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(w.startupFailed);
    }
    QCOMPARE(s.messages, QStringList({"資料庫不能同時開啟."}));
    QCOMPARE(s.shown, QStringList({"TYesNoForm"}));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), files);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tavelin.vel"}));
    QCOMPARE(fileBytes(folder.file("Tavelin.vel")), before);

    // A centre in a folder of its own runs beside the first.
    Database().close();
    Database().databaseFolder.clear();
    QTemporaryDir other;
    QDir::setCurrent(other.path());
    ModalScript t;
    t.then(typeCentreName("第二間"));
    TMainForm w;
    w.show();
    QVERIFY(!w.startupFailed);
    QVERIFY(Database().isOpen());
    QCOMPARE(w.companyName->text(), QString("第二間"));
}

void TestMainForm::functionKeysF1AndF11() {
    EmptyFolder folder;
    QStringList opened;
    SetOpenHandlerForTest([&](const QString& path) { opened << path; });
    ModalScript s;
    s.then(typeCentreName("明德"));
    TMainForm w;
    w.show();
    activate(&w);

    // F11 opens the fees window.
    s.then([](QDialog*) { return int(QDialog::Rejected); });
    PressKey(&w, Qt::Key_F11);
    QCOMPARE(s.shown, QStringList({"TCentreNameForm", "TFeesForm"}));
    QVERIFY(opened.isEmpty());
    QVERIFY(w.isVisible());

    // Ctrl+T opens the statistics.
    s.then([](QDialog*) { return int(QDialog::Rejected); });
    PressKey(&w, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(s.shown.last(), QString("TStatisticsForm"));
    s.shown.removeLast();

    // Without a help folder beside the database: the installed pages.
    PressKey(&w, Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].endsWith("/help/index.htm"));
    QVERIFY(QFile::exists(opened[0]));

    // The centre's own help folder wins.
    QVERIFY(QDir(folder.path()).mkdir("help"));
    QFile page(folder.file("help/index.htm"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    PressKey(&w, Qt::Key_F1);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(QFileInfo(opened[1]).canonicalFilePath(),
             QFileInfo(folder.file("help/index.htm")).canonicalFilePath());
    QCOMPARE(s.shown.size(), 2);

    // With no program for web pages the page opens in the help window.
    QString shownPage;
    SetOpenResultHandlerForTest([](const QString&) { return false; });
    s.then([&](QDialog* d) {
        if (auto* help = qobject_cast<THelpForm*>(d))
            shownPage = help->page();
        return int(QDialog::Rejected);
    });
    PressKey(&w, Qt::Key_F1);
    QCOMPARE(s.shown, QStringList({"TCentreNameForm", "TFeesForm", "THelpForm"}));
    QCOMPARE(QFileInfo(shownPage).canonicalFilePath(),
             QFileInfo(folder.file("help/index.htm")).canonicalFilePath());
    SetOpenHandlerForTest(nullptr);
}

void TestMainForm::longCentreNamesGetTheSmallerFont_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("small");
    QTest::newRow("15 Chinese characters, 30 bytes") << QString(15, QChar(0x5B78)) << false;
    QTest::newRow("15 characters and a letter, 31 bytes")
        << QString(15, QChar(0x5B78)) + "A" << true;
    QTest::newRow("16 Chinese characters") << QString(16, QChar(0x5B78)) << true;
    QTest::newRow("30 letters") << QString(30, 'M') << false;
    QTest::newRow("31 letters") << QString(31, 'M') << true;
}

void TestMainForm::longCentreNamesGetTheSmallerFont() {
    QFETCH(QString, name);
    QFETCH(bool, small);
    EmptyFolder folder;
    ModalScript s;
    s.then(typeCentreName("短名"));
    TMainForm w;
    w.show();
    QCOMPARE(w.companyName->font().pixelSize(), 48);
    SettingsStore().saveCentreName(name);
    Database().commit();
    w.showCentreName();
    QCOMPARE(w.companyName->text(), name);
    if (small)
        QCOMPARE(w.companyName->font().pointSize(), 20);
    else
        QCOMPARE(w.companyName->font().pixelSize(), 48);
    QVERIFY(w.companyName->font().bold());
    // And back to the large font for a short name.
    SettingsStore().saveCentreName("短名");
    Database().commit();
    w.showCentreName();
    QCOMPARE(w.companyName->font().pixelSize(), 48);
}

void TestMainForm::doubleClickChangesTheCentreName() {
    EmptyFolder folder;
    ModalScript s;
    s.then(typeCentreName("舊名"));
    TMainForm w;
    w.show();
    activate(&w);
    // The centre's details open, the name first; F4 keeps what was typed.
    s.then([](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>("centreName");
        const QString current = box ? box->text() : QString();
        const int result = ModalScript::drive(d, [box](QDialog* d) {
            QVERIFY(box);
            box->setFocus();
            box->selectAll();
            QInputMethodEvent typing;
            typing.setCommitString("新名補習社");
            QApplication::sendEvent(box, &typing);
            PressKey(d, Qt::Key_F4);
        });
        return result == QDialog::Accepted && current == "舊名" &&
                       d->objectName() == "TCentreDetailsForm"
                   ? int(QDialog::Accepted)
                   : int(QDialog::Rejected);
    });
    QTest::mouseDClick(w.companyName, Qt::LeftButton);
    QCOMPARE(s.pending(), 0);
    QCOMPARE(w.companyName->text(), QString("新名補習社"));
    // Stored and committed: nothing is left in an open transaction.
    QVERIFY(!Database().inTransaction());
    QCOMPARE(CentreName(Database()), QString("新名補習社"));
}

void TestMainForm::layout() {
    EmptyFolder folder;
    ModalScript s;
    s.then(typeCentreName("明德補習社"));
    TMainForm w;
    w.show();
    QCOMPARE(w.windowTitle(), QString("補習社管理系統"));
    QCOMPARE(w.size(), QSize(800, 600));
    QCOMPARE(w.companyName->x(), 0);
    QCOMPARE(w.companyName->width(), 800);
    QVERIFY(w.companyName->alignment() & Qt::AlignHCenter);
    QCOMPARE(w.companyName->font().pixelSize(), 48);
    QVERIFY(w.companyName->font().bold());
    QCOMPARE(w.companyName->palette().color(QPalette::WindowText), QColor(Qt::blue));

    struct Expect {
        const char* button;
        const char* action;
        const char* caption;
        QKeySequence key;
        int row, col, span;
    };
    const Expect expected[] = {
        {"teacherButton", "teacherAction", "教師 F2", Qt::Key_F2, 0, 0, 1},
        {"studentButton", "studentAction", "學生 F3", Qt::Key_F3, 0, 1, 1},
        {"courseButton", "courseAction", "課堂 F4", Qt::Key_F4, 0, 2, 1},
        {"studentEnrollButton", "studentEnrollAction", "學生登記 F5", Qt::Key_F5, 1, 0, 1},
        {"enrolmentButton", "enrolmentAction", "課堂登記 F6", Qt::Key_F6, 1, 1, 1},
        {"classScheduleButton", "classScheduleAction", "教師授課表 F7", Qt::Key_F7, 1, 2, 1},
        {"attendanceButton", "attendanceAction", "上課登記 F8", Qt::Key_F8, 2, 0, 1},
        {"reportButton", "reportAction", "報表 F9", Qt::Key_F9, 2, 1, 1},
        {"backupButton", "backupAction", "備份/修復 F10", Qt::Key_F10, 2, 2, 1},
        {"helpButton", "helpAction", "說明 F1", Qt::Key_F1, 3, 0, 1},
        {"feesButton", "feesAction", "學費 F11", Qt::Key_F11, 3, 1, 1},
        {"exitButton", "exitAction", "離開 F12", Qt::Key_F12, 3, 2, 1},
    };
    QCOMPARE(w.ActionList1.size(), 12);
    const QPushButton* first = w.findChild<QPushButton*>("teacherButton");
    QVERIFY(first);
    const int columnStep = w.findChild<QPushButton*>("studentButton")->x() - first->x();
    const int rowStep = w.findChild<QPushButton*>("studentEnrollButton")->y() - first->y();
    QVERIFY(columnStep >= 200);
    QVERIFY(rowStep >= 80);
    QVERIFY(first->y() >= w.companyName->geometry().bottom());
    for (const Expect& e : expected) {
        const auto* b = w.findChild<QPushButton*>(e.button);
        const auto* a = w.findChild<QAction*>(e.action);
        QVERIFY2(b && a, e.button);
        QCOMPARE(b->text(), QString(e.caption));
        QCOMPARE(a->shortcut(), e.key);
        QCOMPARE(b->x(), first->x() + e.col * columnStep);
        QCOMPARE(b->y(), first->y() + e.row * rowStep);
        QCOMPARE(b->height(), 80);
        QCOMPARE(b->width(), 200 + (e.span - 1) * columnStep);
        QCOMPARE(b->font().pixelSize(), 24);
        QVERIFY(b->font().bold());
        QVERIFY(w.geometry().contains(b->mapTo(&w, b->rect().bottomRight()) + w.pos()));
    }
    QCOMPARE(w.backupAction->text(), QString("資料庫備份 F10"));
    // The buttons are centred as a block.
    const auto* exit = w.findChild<QPushButton*>("exitButton");
    QCOMPARE(first->x(), w.width() - 1 - exit->geometry().right());
    // Every button and label of the window, the staff strip's included,
    // stands whole inside it and covers no other.
    QList<QRect> places;
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (!child->isVisible() || !(qobject_cast<QPushButton*>(child) ||
                                     (qobject_cast<QLabel*>(child) && child != w.companyName)))
            continue;
        const QRect place(child->mapTo(&w, QPoint(0, 0)), child->size());
        QVERIFY2(w.rect().contains(place), qPrintable(child->objectName()));
        for (const QRect& other : places)
            QVERIFY2(!place.intersects(other), qPrintable(child->objectName()));
        places << place;
    }
    QVERIFY(places.size() >= 16);
}

QTEST_MAIN(TestMainForm)
#include "Tst_mainform.moc"

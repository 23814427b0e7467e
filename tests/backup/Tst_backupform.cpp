// The backup window by hand: backup and restore giving back the records,
// archives that are refused with the database unchanged, volumes with the
// need-disk question, the replace question, the starting folders, help,
// the folder chooser and the settings checks on closing.
#include "Testsupport.h"

#include "Archivevolumes.h"
#include "Archivewriter.h"
#include "Backupfixtures.h"
#include "Filedialogs.h"
#include "Platformseams.h"
#include "Tbackupform.h"
#include "Tfolderselectform.h"
#include "Tyesnoform.h"
#include "Velmodatabase.h"

#include <SQLiteCpp/Database.h>

#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace {

// Drives TBackupForm through its public click slots and key presses, with the platform seams
// replaced. QueueFileAnswerForTest supplies the file picked in the next file dialog, a ModalScript
// answers each modal dialog in the order its answers were queued and collects the texts shown, and
// EndRecorder catches the end-of-process call made after a successful restore. Each test starts
// from a FreshDatabase and judges results by DumpRecords, raw file bytes and the stored
// BackupRecord. Tests that set a free-space figure set it back to -1 when done. Invalid is the
// first line every refused restore must show.
const QString Invalid = "修復失敗. 備份檔無效, 現有資料庫沒有改變.";

// Records every call of the end-of-process seam.
class EndRecorder {
public:
    // While the recorder lives, each end-of-process request appends its exit code to codes, so a
    // test can check the code after the restore returns.
    EndRecorder() {
        SetEndProcessHandlerForTest([this](int code) { codes << code; });
    }
    // Clearing the seam here matters because the lambda captures this and must not be called after
    // the recorder is gone.
    ~EndRecorder() { SetEndProcessHandlerForTest(nullptr); }
    QList<int> codes;
};

// A manual backup into archive; the caller's script answers the questions.
void backUpTo(const QString& archive) {
    TBackupForm form(nullptr);
    // The answer has to be queued before backupClick, because the click opens the save dialog that
    // takes it.
    QueueFileAnswerForTest(archive);
    form.backupClick();
}

// Returns the first stored settings row, or a default-constructed BackupRecord when select finds
// no row.
BackupRecord storedSettings() {
    velmoCursor<BackupRecord> c;
    const BackupRecord r = c.select() > 0 ? c.get() : BackupRecord{};
    // Committing ends the read, so the test never leaves a transaction open behind the form.
    Database().commit();
    return r;
}

} // namespace

// Each private slot is one Qt Test case; a slot with a _data partner runs once per row added there
// and reads that row's columns with QFETCH.
class TestBackupForm : public QObject {
    Q_OBJECT
private slots:
    void windowLayout();
    void backupThenRestoreGivesBackTheRecords();
    void invalidArchivesLeaveTheDatabase_data();
    void invalidArchivesLeaveTheDatabase();
    void archiveOverThreeVolumesRestoresWhole();
    void cancelAtTheNeedDiskQuestionFailsTheBackup();
    void heldDatabaseNamesWhyTheBackupFailed();
    void answeringNoToReplaceWritesNothing();
    void startingFolders_data();
    void startingFolders();
    void restoreOfAMissingFileOrWithoutConfirmChangesNothing();
    void helpOpensEveryPageFound();
    void folderButtonsUseTheFolderChooser();
    void settingsChecksInOrder_data();
    void settingsChecksInOrder();
    void missingFolderNeverKeepsTheWindowOpen_data();
    void missingFolderNeverKeepsTheWindowOpen();
    void closingSavesTheSettings();
};

// Checks the fixed captions, size and styling, that the progress and status panels stay hidden
// once shown, and that FileList holds just the database file of the fresh folder.
void TestBackupForm::windowLayout() {
    FreshDatabase fresh;
    TBackupForm form(nullptr);
    QCOMPARE(form.windowTitle(), QString("備份"));
    QCOMPARE(form.size(), QSize(802, 463));
    QCOMPARE(form.backupButton->text(), QString("執行備份"));
    QVERIFY(form.backupButton->font().bold());
    QCOMPARE(form.restoreButton->text(), QString("執行修復 (會取代現有資料庫)"));
    QCOMPARE(form.restoreButton->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(form.helpButton->text(), QString("說明 F1"));
    QCOMPARE(form.NoButton->text(), QString("關閉 Esc"));
    form.show();
    QVERIFY(!form.ProgressBar1->isVisible());
    QVERIFY(!form.busyPanel->isVisible());
    QVERIFY(!form.timePanel->isVisible());
    QVERIFY(!form.hourPanel->isVisible());
    QCOMPARE(form.FileList, QStringList({fresh.folder() + "/Tavelin.vel"}));
    form.hide();
}

void TestBackupForm::backupThenRestoreGivesBackTheRecords() {
    FreshDatabase fresh;
    AddSampleRecords();
    const QString archive = fresh.folder() + "/keep.vbf";
    {
        // The single OK answers the completion message of the backup.
        ModalScript s;
        s.ok();
        backUpTo(archive);
        QCOMPARE(s.messages, QStringList({"備份完成."}));
    }
    const QStringList atBackup = DumpRecords();
    // The backup must end its own transaction, so the later changes are committed separately and
    // do not reach the archive.
    QVERIFY(!Database().inTransaction());

    // Work goes on after the backup.
    Student late;
    late.id = 5000;
    late.chineseName = "後來的學生";
    Database().insert(late);
    Database().execute("DELETE FROM Attendance WHERE status = 1");
    Database().execute("UPDATE Teacher SET chineseName = '改了名'");
    Database().commit();
    // Without a real difference here, getting atBackup back after the restore would prove nothing.
    QVERIFY(DumpRecords() != atBackup);

    // Created before restoreClick so the end-of-process request made by the restore is recorded.
    EndRecorder ended;
    {
        ModalScript s;
        // yes answers the replace confirmation and ok the completion message, in the order they
        // appear.
        s.yes().ok();
        TBackupForm form(nullptr);
        QueueFileAnswerForTest(archive);
        form.restoreClick();
        QCOMPARE(s.messages,
                 QStringList({"修復會取代現有的資料庫, 確定嗎?", "修復完成. 請重新執行程式."}));
        QCOMPARE(s.shown.first(), QString("TWarningForm"));
    }
    // A successful restore asks for exit code 0, closes the database and leaves no hidden files in
    // the folder.
    QCOMPARE(ended.codes, QList<int>({0}));
    QVERIFY(!Database().isOpen());
    QVERIFY(HiddenFiles(fresh.folder()).isEmpty());

    // The database is opened again by name so the dump reads the restored file.
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(DumpRecords(), atBackup);
}

// Each row builds a different bad archive: cut short, a zip holding some other entry, plain text,
// or the right entry name with wrong contents.
void TestBackupForm::invalidArchivesLeaveTheDatabase_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated archive") << "truncated";
    QTest::newRow("zip of another file") << "other file";
    QTest::newRow("text file renamed .vbf") << "text";
    QTest::newRow("zip whose Tavelin.vel is not a database") << "not a database";
}

// Whatever the fault, the restore must refuse after the confirmation, keep the database open with
// its bytes unchanged and leave nothing extracted behind.
void TestBackupForm::invalidArchivesLeaveTheDatabase() {
    QFETCH(QString, kind);
    FreshDatabase fresh;
    AddSampleRecords();
    const QString archive = fresh.folder() + "/bad.vbf";
    const QString other = fresh.folder() + "/notes.txt";
    WriteBytes(other, QByteArray("課程筆記\n").repeated(2000));
    if (kind == "truncated") {
        ModalScript s;
        s.ok();
        backUpTo(archive);
        const QByteArray zip = ReadBytes(archive);
        // Keeping two thirds of a real archive cuts off the end of the zip while its start still
        // looks valid.
        WriteBytes(archive, zip.left(zip.size() * 2 / 3));
    } else if (kind == "other file" || kind == "not a database") {
        ArchiveWriter writer;
        // For the not-a-database row the notes file goes in under the database's own entry name,
        // so only the contents are wrong.
        QVERIFY(
            writer.backup({{other, kind == "other file" ? "notes.txt" : "Tavelin.vel"}}, archive));
    } else {
        WriteBytes(archive, "這是一個文字檔.\n");
    }
    TBackupForm form(nullptr);
    // This change comes after the archive was made, so a restore that went ahead wrongly would
    // show up in DumpRecords.
    Database().execute("UPDATE Teacher SET chineseName = '備份後改名'");
    Database().commit();
    const QStringList before = DumpRecords();
    // Raw bytes are compared too, catching a file rewritten with the same records.
    const QByteArray fileBefore = ReadBytes(Database().filePath());

    EndRecorder ended;
    ModalScript s;
    s.yes().ok();
    QueueFileAnswerForTest(archive);
    form.restoreClick();
    QCOMPARE(s.messages.size(), 2);
    QCOMPARE(s.messages[0], QString("修復會取代現有的資料庫, 確定嗎?"));
    // The refusal names its cause on a second line.
    QCOMPARE(s.messages[1].section('\n', 0, 0), Invalid);
    QVERIFY2(!s.messages[1].section('\n', 1).isEmpty(), qPrintable(s.messages[1]));
    QVERIFY(ended.codes.isEmpty());
    QVERIFY(Database().isOpen());
    QCOMPARE(ReadBytes(Database().filePath()), fileBefore);
    QCOMPARE(DumpRecords(), before);
    QVERIFY(!form.ProgressBar1->isVisible());
    QVERIFY(HiddenFiles(fresh.folder()).isEmpty());
    // No extracted copy of the notes file may be left beside the database.
    QVERIFY(!QFileInfo::exists(fresh.folder() + "/notes.txt.vel"));
}

void TestBackupForm::archiveOverThreeVolumesRestoresWhole() {
    FreshDatabase fresh;
    AddSampleRecords(300);
    const QString archive = fresh.folder() + "/Tavelin.vbf";
    {
        ModalScript s;
        s.ok();
        // An unsplit backup first measures the whole archive size, which then picks a limit that
        // needs exactly three volumes.
        backUpTo(fresh.folder() + "/measure.vbf");
    }
    const QStringList atBackup = DumpRecords();
    const qint64 whole = QFileInfo(fresh.folder() + "/measure.vbf").size();
    QVERIFY(whole > 3000);
    // An older volume 2 is replaced by the new one.
    WriteBytes(fresh.folder() + "/Tavelin.002", "old volume");

    // Example: whole 9000 gives limit 3200 and free space 4224; two full volumes hold 6400 bytes,
    // under 9000, so the rest goes into a third, and three hold 9600, enough for it all.
    const qint64 limit = whole / 3 + 200;
    SetFreeSpaceForTest(limit + 1024);
    bool captions = false;
    {
        ModalScript s;
        // The first need-disk question is checked in code for OK and Cancel captions and answered
        // mrYes; yes answers the second question and ok the completion message.
        s.then([&](QDialog* d) {
             auto* q = qobject_cast<TYesNoForm*>(d);
             captions = q && q->YesButton->text() == "確定" && q->NoButton->text() == "取消";
             return int(mrYes);
         })
            .yes()
            .ok();
        backUpTo(archive);
        QCOMPARE(s.messages, QStringList({"請輸入磁碟片#2", "請輸入磁碟片#3", "備份完成."}));
    }
    // Setting -1 ends the free-space figure so later backups are not split.
    SetFreeSpaceForTest(-1);
    QVERIFY(captions);
    // The first volume keeps the .vbf name; later volumes use the base name with numbered
    // extensions.
    QCOMPARE(FilesIn(fresh.folder(), "Tavelin.0*"), QStringList({"Tavelin.002", "Tavelin.003"}));
    // Each file is filled up to the free space less 1024 bytes.
    QCOMPARE(QFileInfo(archive).size(), limit);
    QCOMPARE(QFileInfo(fresh.folder() + "/Tavelin.002").size(), limit);
    QVERIFY(QFileInfo(fresh.folder() + "/Tavelin.003").size() <= limit);
    // The stale volume 2 written earlier must have been overwritten.
    QVERIFY(ReadBytes(fresh.folder() + "/Tavelin.002") != "old volume");

    // Emptying a table before restoring shows the three volumes are joined back into the full
    // data.
    Database().execute("DELETE FROM Attendance");
    Database().commit();
    EndRecorder ended;
    {
        ModalScript s;
        s.yes().ok();
        TBackupForm form(nullptr);
        QueueFileAnswerForTest(archive);
        form.restoreClick();
        QCOMPARE(s.messages.last(), QString("修復完成. 請重新執行程式."));
    }
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(DumpRecords(), atBackup);
}

// Another program holding the database: the message says so in its first
// line and keeps the database's own text in its details.
void TestBackupForm::heldDatabaseNamesWhyTheBackupFailed() {
    FreshDatabase fresh;
    AddSampleRecords(10);
    const QString archive = fresh.folder() + "/held.vbf";
    ModalScript s;
    s.ok();
    {
        TBackupForm form(nullptr);
        // A second SQLiteCpp connection holds a write lock with BEGIN IMMEDIATE while backupClick
        // runs and releases it only afterwards.
        SQLite::Database other(Database().filePath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        QueueFileAnswerForTest(archive);
        form.backupClick();
        other.exec("ROLLBACK");
    }
    QCOMPARE(s.messages, QStringList({"備份失敗. 資料庫正被另一個程式使用, 請稍後再試."}));
    // The details keep the database library's own error text, which must mention the lock.
    QVERIFY2(s.details[0].contains("locked"), qPrintable(s.details[0]));
    QVERIFY(!QFile::exists(archive));
}

void TestBackupForm::cancelAtTheNeedDiskQuestionFailsTheBackup() {
    FreshDatabase fresh;
    AddSampleRecords(300);
    const QString archive = fresh.folder() + "/Tavelin.vbf";
    WriteBytes(archive, "old first volume");
    WriteBytes(fresh.folder() + "/Tavelin.002", "old second volume");
    // 3000 bytes per volume is less than the archive of 300 sample records, as the three-volume
    // test shows, so a second volume is asked for.
    SetFreeSpaceForTest(3000 + 1024);
    ModalScript s;
    // yes replaces the existing archive, no cancels at the volume 2 question, and ok acknowledges
    // the failure.
    s.yes().no().ok();
    backUpTo(archive);
    SetFreeSpaceForTest(-1);
    QCOMPARE(s.messages, QStringList({archive + "已存在, 取代它嗎?", "請輸入磁碟片#2",
                                      "備份失敗. 備份已停止, 備份檔沒有寫完."}));
    // Both old volumes keep their bytes, so a stopped backup must not have written over them in
    // place.
    QCOMPARE(ReadBytes(archive), QByteArray("old first volume"));
    QCOMPARE(ReadBytes(fresh.folder() + "/Tavelin.002"), QByteArray("old second volume"));
    QVERIFY(HiddenFiles(fresh.folder()).isEmpty());
    // The cancelled backup must still end its transaction.
    QVERIFY(!Database().inTransaction());
}

void TestBackupForm::answeringNoToReplaceWritesNothing() {
    FreshDatabase fresh;
    const QString archive = fresh.folder() + "/old.vbf";
    WriteBytes(archive, "old archive");
    // The whole folder listing is compared, so a temporary file left by the declined backup would
    // also fail the test.
    const QStringList files = FilesIn(fresh.folder());
    ModalScript s;
    s.no();
    backUpTo(archive);
    QCOMPARE(s.messages, QStringList({archive + "已存在, 取代它嗎?"}));
    QCOMPARE(ReadBytes(archive), QByteArray("old archive"));
    QCOMPARE(FilesIn(fresh.folder()), files);
}

void TestBackupForm::startingFolders_data() {
    QTest::addColumn<bool>("oneTicked");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("saveAt");
    QTest::addColumn<QString>("openAt");
    // "<db>" stands for the database folder, "<a>" and "<b>" for two folders.
    QTest::newRow("one ticked") << true << "<a>"
                                << "<b>"
                                << "<a>/Tavelin"
                                << "<a>/Tavelin";
    // A ticked location one that is empty or only blanks counts as unset: the save dialog gets the
    // bare name and the open dialog starts in the database folder.
    QTest::newRow("one ticked but empty") << true << ""
                                          << "<b>"
                                          << "Tavelin"
                                          << "<db>/Tavelin";
    QTest::newRow("one ticked, blanks only") << true << "  "
                                             << "<b>"
                                             << "Tavelin"
                                             << "<db>/Tavelin";
    // With location one unticked, location two supplies the folder for both dialogs.
    QTest::newRow("one not ticked") << false << "<a>"
                                    << "<b>"
                                    << "<b>/Tavelin"
                                    << "<b>/Tavelin";
    // When the chosen location is empty, the same fallback as an empty location one applies.
    QTest::newRow("one not ticked, two empty") << false << "<a>"
                                               << ""
                                               << "Tavelin"
                                               << "<db>/Tavelin";
}

void TestBackupForm::startingFolders() {
    QFETCH(bool, oneTicked);
    QFETCH(QString, one);
    QFETCH(QString, two);
    QFETCH(QString, saveAt);
    QFETCH(QString, openAt);
    FreshDatabase fresh;
    const QString a = fresh.folder() + "/a", b = fresh.folder() + "/b";
    // The text is taken by value, so the chained replace calls work on a copy of the row's text.
    auto expand = [&](QString text) {
        return text.replace("<db>", fresh.folder()).replace("<a>", a).replace("<b>", b);
    };
    TBackupForm form(nullptr);
    form.backupPath->setChecked(oneTicked);
    form.path->setText(expand(one));
    form.path2->setText(expand(two));

    // An empty answer cancels the dialog, so each click ends after recording its request.
    QueueFileAnswerForTest(QString());
    form.backupClick();
    FileDialogRequest asked = LastFileDialogForTest();
    QCOMPARE(asked.kind, QString("save"));
    QCOMPARE(asked.caption, QString("請輸入備份檔案"));
    QCOMPARE(asked.folder, expand(saveAt));
    QCOMPARE(asked.filter, QString("備份檔案 (*.vbf)"));
    QCOMPARE(asked.defaultSuffix, QString(".vbf"));

    QueueFileAnswerForTest(QString());
    form.restoreClick();
    asked = LastFileDialogForTest();
    QCOMPARE(asked.kind, QString("open"));
    QCOMPARE(asked.folder, expand(openAt));
    QCOMPARE(asked.filter, QString("備份檔案 (*.vbf)"));
}

void TestBackupForm::restoreOfAMissingFileOrWithoutConfirmChangesNothing() {
    FreshDatabase fresh;
    AddSampleRecords(10);
    const QString archive = fresh.folder() + "/keep.vbf";
    {
        ModalScript s;
        s.ok();
        backUpTo(archive);
    }
    Database().execute("DELETE FROM Attendance");
    Database().commit();
    const QStringList before = DumpRecords();
    EndRecorder ended;
    ModalScript s;
    // ok answers the missing-file message on the first click; no declines the confirmation on the
    // second, so nothing is restored.
    s.ok().no();
    TBackupForm form(nullptr);
    QueueFileAnswerForTest(fresh.folder() + "/missing.vbf");
    form.restoreClick();
    QueueFileAnswerForTest(archive);
    form.restoreClick();
    QCOMPARE(s.messages, QStringList({"檔案不存在.", "修復會取代現有的資料庫, 確定嗎?"}));
    QVERIFY(ended.codes.isEmpty());
    QVERIFY(Database().isOpen());
    QCOMPARE(DumpRecords(), before);
}

void TestBackupForm::helpOpensEveryPageFound() {
    FreshDatabase fresh;
    QStringList opened;
    // Open requests are collected here instead of being launched.
    SetOpenHandlerForTest([&](const QString& path) { opened << path; });
    TBackupForm form(nullptr);
    form.show();
    // The form is made the active window so the F1 press reaches it.
    QApplication::setActiveWindow(&form);

    // Without copies in the database folder the installed page is opened.
    PressKey(&form, Qt::Key_F1);
    QVERIFY(!opened.isEmpty());
    QVERIFY(opened.first().endsWith("/help/BackupForm.htm"));
    QVERIFY(!opened.first().startsWith(fresh.folder()));

    // Once pages exist under the database folder, all three are opened, in this order, instead of
    // the installed page.
    const QStringList pages = {fresh.folder() + "/help/BackupForm.htm",
                               fresh.folder() + "/help/install.htm",
                               fresh.folder() + "/server_help/backup.htm"};
    QDir(fresh.folder()).mkpath("help");
    QDir(fresh.folder()).mkpath("server_help");
    for (const QString& page : pages)
        WriteBytes(page, "<html></html>");
    opened.clear();
    PressKey(&form, Qt::Key_F1);
    QCOMPARE(opened, pages);
    SetOpenHandlerForTest(nullptr);
    form.hide();
}

void TestBackupForm::folderButtonsUseTheFolderChooser() {
    FreshDatabase fresh;
    const QString start = fresh.folder() + "/backups";
    const QString sub = start + "/daily";
    QDir().mkpath(sub);
    TBackupForm form(nullptr);
    form.path->setText(start);
    QString shownAtStart;
    ModalScript s;
    // The first chooser must open on path one's current text; choosing the subfolder and pressing
    // F4 accepts it into path one.
    s.keys([&](QDialog* d) {
         auto* chooser = qobject_cast<TFolderSelectForm*>(d);
         QVERIFY(chooser);
         QCOMPARE(chooser->windowTitle(), QString("資料"));
         QCOMPARE(chooser->size(), QSize(800, 600));
         QCOMPARE(chooser->okButton->text(), QString("確定 F4"));
         QCOMPARE(chooser->cancelButton->text(), QString("取消 Esc"));
         shownAtStart = chooser->chosen->text();
         auto* model = qobject_cast<QFileSystemModel*>(chooser->folderTree->model());
         chooser->folderTree->setCurrentIndex(model->index(sub));
         QCOMPARE(chooser->chosen->text(), sub);
         PressKey(d, Qt::Key_F4);
     }).keys([&](QDialog* d) {
        auto* chooser = qobject_cast<TFolderSelectForm*>(d);
        auto* model = qobject_cast<QFileSystemModel*>(chooser->folderTree->model());
        chooser->folderTree->setCurrentIndex(model->index(start));
        PressKey(d, Qt::Key_Escape);
    });
    form.pathButtonClick();
    QCOMPARE(shownAtStart, start);
    QCOMPARE(form.path->text(), sub);
    form.path2ButtonClick();
    QCOMPARE(form.path2->text(), QString());
    // Zero pending means each folder button opened exactly one chooser.
    QCOMPARE(s.pending(), 0);
}

void TestBackupForm::settingsChecksInOrder_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("message");
    // Settings: "1:<folder>" ticks location one with that folder text
    // ("OK" an existing folder, "NO" a missing one, "" empty), "2:" the same
    // for location two, "kept:N", "hours:N", "timed", "exit".
    QTest::newRow("folder one empty") << "1:"
                                      << "請選擇備份位置一的資料夾.";
    // With both folders empty, location one is reported first.
    QTest::newRow("folder one before folder two") << "1: 2:"
                                                  << "請選擇備份位置一的資料夾.";
    // A missing folder is asked about only once nothing keeps the window.
    QTest::newRow("folder two empty, one missing") << "1:NO 2:"
                                                   << "請選擇備份位置二的資料夾.";
    QTest::newRow("same folders") << "1:OK 2:OK timed"
                                  << "兩個備份位置不能相同.";
    // Both values are too high here, and the kept count is reported first.
    QTest::newRow("kept above 127") << "kept:130 hours:200"
                                    << "保留數目必須小過128.";
    QTest::newRow("hours above 127") << "hours:128 timed"
                                     << "每小時必須小過128.";
    QTest::newRow("timed without exit") << "timed hours:0"
                                        << "如選擇每小時, 必須選擇每次離開";
    QTest::newRow("timed without hours") << "timed exit hours:0"
                                         << "每小時必須輸入-127.";
}

void TestBackupForm::settingsChecksInOrder() {
    QFETCH(QString, settings);
    QFETCH(QString, message);
    FreshDatabase fresh;
    const QString existing = fresh.folder() + "/ok";
    const QString missing = fresh.folder() + "/no";
    QDir().mkpath(existing);

    TBackupForm form(nullptr);
    const BackupRecord before = storedSettings();
    // Raising the maximum to 255 lets values above 127 be set at all, so they reach the form's own
    // check.
    form.totalBackup->setMaximum(255);
    auto folderText = [&](const QString& item) {
        const QString text = item.mid(2);
        return text == "OK" ? existing : text == "NO" ? missing : text;
    };
    for (const QString& item : settings.split(' ')) {
        if (item.startsWith("1:")) {
            form.backupPath->setChecked(true);
            form.path->setText(folderText(item));
        } else if (item.startsWith("2:")) {
            form.backupPath2->setChecked(true);
            form.path2->setText(folderText(item));
        } else if (item.startsWith("kept:")) {
            form.totalBackup->setValue(item.mid(5).toInt());
        } else if (item.startsWith("hours:")) {
            form.hour->setValue(item.mid(6).toInt());
        } else if (item == "timed") {
            form.everyhour->setChecked(true);
        } else if (item == "exit") {
            form.everytime->setChecked(true);
        }
    }
    form.show();
    QApplication::setActiveWindow(&form);
    ModalScript s;
    s.ok();
    // Escape runs the closing checks; the single OK answers the one expected message.
    PressKey(&form, Qt::Key_Escape);
    QCOMPARE(s.messages, QStringList({QString(message).replace("<NO>", missing)}));
    // A failed check keeps the window open.
    QVERIFY(form.isVisible());
    // A folder message also moves focus into one of the folder fields.
    if (message.endsWith("的資料夾."))
        QVERIFY(form.path->hasFocus() || form.path2->hasFocus());
    // A refused close must not have saved any of the settings checked below.
    const BackupRecord after = storedSettings();
    QCOMPARE(after.backupPath, before.backupPath);
    QCOMPARE(after.path, before.path);
    QCOMPARE(after.everytime, before.everytime);
    QCOMPARE(after.totalBackup, before.totalBackup);
    form.hide();
}

void TestBackupForm::closingSavesTheSettings() {
    FreshDatabase fresh;
    // A fixed clock lets lastBackupDate be compared: the stored value joins the clock's day with
    // the 08:30 backupTime.
    SetClockForTest(At(2026, 12, 1, 9, 0));
    const QString one = fresh.folder() + "/one", two = fresh.folder() + "/two";
    QDir().mkpath(one);
    QDir().mkpath(two);
    {
        TBackupForm form(nullptr);
        form.everytime->setChecked(true);
        form.everyday->setChecked(false);
        form.totalBackup->setValue(5);
        form.backupPath->setChecked(true);
        // The blanks around the folder must be trimmed before it is stored.
        form.path->setText("  " + one + " ");
        form.backupPath2->setChecked(true);
        form.path2->setText(two);
        form.backupTime->setText("08:30");
        form.show();
        QApplication::setActiveWindow(&form);
        ModalScript s;
        PressKey(&form, Qt::Key_Escape);
        // No message means every closing check passed and the window closed.
        QVERIFY(s.messages.isEmpty());
        QVERIFY(!form.isVisible());
    }
    const BackupRecord r = storedSettings();
    QCOMPARE(r.everytime, true);
    QCOMPARE(r.everyday, false);
    QCOMPARE(int(r.totalBackup), 5);
    QCOMPARE(r.path, one);
    QCOMPARE(r.path2, two);
    QVERIFY(r.backupPath && r.backupPath2);
    QCOMPARE(r.lastBackupDate, At(2026, 12, 1, 8, 30));

    // The next window shows what was saved.
    TBackupForm again(nullptr);
    QCOMPARE(again.path->text(), one);
    QCOMPARE(again.totalBackup->value(), 5);
    QCOMPARE(again.backupTime->text(), QString("08:30"));
    QVERIFY(!again.everyday->isChecked());
}

void TestBackupForm::missingFolderNeverKeepsTheWindowOpen_data() {
    QTest::addColumn<bool>("forget");
    QTest::newRow("kept") << false;
    QTest::newRow("forgotten") << true;
}

// A ticked folder this computer does not have (a disk not plugged in) is
// named; either answer closes the window and stores the choice.
void TestBackupForm::missingFolderNeverKeepsTheWindowOpen() {
    QFETCH(bool, forget);
    FreshDatabase fresh;
    const QString here = fresh.folder() + "/here";
    const QString gone = fresh.folder() + "/usb/備份";
    QDir().mkpath(here);
    {
        TBackupForm form(nullptr);
        form.backupPath->setChecked(true);
        form.path->setText(here);
        form.backupPath2->setChecked(true);
        form.path2->setText(gone);
        form.show();
        QApplication::setActiveWindow(&form);
        ModalScript s;
        // yes drops location two's tick and no keeps it; either way its folder text is stored.
        forget ? s.yes() : s.no();
        PressKey(&form, Qt::Key_Escape);
        // Exactly one question is asked and answered, whichever answer is given.
        QCOMPARE(s.pending(), 0);
        QCOMPARE(s.messages.size(), 1);
        QVERIFY2(s.messages[0].startsWith("備份位置二的資料夾 " + gone + " 在這部電腦找不到"),
                 qPrintable(s.messages[0]));
        QVERIFY(!form.isVisible());
    }
    const BackupRecord r = storedSettings();
    QCOMPARE(r.path2, gone);
    QCOMPARE(r.backupPath2, !forget);
    QVERIFY(r.backupPath);
    QCOMPARE(r.path, here);
}

QTEST_MAIN(TestBackupForm)
#include "Tst_backupform.moc"

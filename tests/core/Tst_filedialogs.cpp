// Where the save and open dialogs start: in the folder last used on this
// desk for the same kind of file, unless the caller names a folder.
#include "Testsupport.h"

#include "Filedialogs.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QFile>
#include <QSettings>

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearFileAnswersForTest(); }
    void cleanup() { ClearFileAnswersForTest(); }
    void startsInTheFolderLastUsedForTheKind();
    void callersFolderWinsAndGoneFoldersAreForgotten();
};

namespace {

// Runs a save dialog answered with answer; returns where it started.
QString saveDialogStart(const QString& startAt, const QString& filter, const QString& suffix,
                        const QString& answer = QString()) {
    QueueFileAnswerForTest(answer);
    SaveFileName(nullptr, "輸出", startAt, filter, suffix);
    return LastFileDialogForTest().folder;
}

} // namespace

void TestFileDialogs::startsInTheFolderLastUsedForTheKind() {
    FreshDatabase fresh;
    const QString sheets = fresh.folder() + "/sheets", texts = fresh.folder() + "/texts";
    QVERIFY(QDir().mkpath(sheets) && QDir().mkpath(texts));
    const QString excel = "Excel File (*.xls)";
    const QString report = "Comma 分隔檔案 (*.csv);;Excel File (*.xls)";

    // Nothing used yet: the dialog starts where the caller says.
    QCOMPARE(saveDialogStart(QString(), excel, ".xls", sheets + "/a.xlsx"), QString());
    // A cancelled dialog remembers nothing.
    QCOMPARE(saveDialogStart(QString(), report, ".csv"), QString());
    QCOMPARE(saveDialogStart(QString(), report, ".csv", texts + "/r.csv"), QString());

    // Each kind starts in its own folder; .xlsx and .xls are one kind.
    QCOMPARE(saveDialogStart(QString(), excel, ".xls"), sheets);
    QCOMPARE(saveDialogStart(QString(), report, ".csv"), texts);
    QCOMPARE(saveDialogStart(QString(), "PDF (*.pdf)", ".pdf"), QString());
    // A bare file name is offered in the remembered folder.
    QCOMPARE(saveDialogStart("Tavelin", "備份檔案 (*.vbf)", ".vbf", texts + "/b.vbf"),
             QString("Tavelin"));
    QCOMPARE(saveDialogStart("Tavelin", "備份檔案 (*.vbf)", ".vbf"), texts + "/Tavelin");
    // Open dialogs of the kind follow too.
    QueueFileAnswerForTest(QString());
    OpenFileName(nullptr, "開啟", QString(), "備份檔案 (*.vbf)");
    QCOMPARE(LastFileDialogForTest().folder, texts);

    // The folders belong to this desk: kept in its configuration, not in
    // the data folder, and still known to a later dialog.
    QVERIFY(QFile::exists(
        QSettings(QSettings::IniFormat, QSettings::UserScope, "velmo", "desk").fileName()));
    QCOMPARE(QDir(fresh.folder()).entryList(QDir::Files | QDir::Hidden).filter("desk"),
             QStringList());
    QCOMPARE(saveDialogStart(QString(), excel, ".xls"), sheets);
}

void TestFileDialogs::callersFolderWinsAndGoneFoldersAreForgotten() {
    FreshDatabase fresh;
    const QString used = fresh.folder() + "/used", chosen = fresh.folder() + "/chosen";
    QVERIFY(QDir().mkpath(used) && QDir().mkpath(chosen));
    saveDialogStart(QString(), "備份檔案 (*.vbf)", ".vbf", used + "/b.vbf");
    // The backup window's own folder box names a folder: it is kept.
    QCOMPARE(saveDialogStart(chosen + "/Tavelin", "備份檔案 (*.vbf)", ".vbf"), chosen + "/Tavelin");
    // A folder that has gone since is not offered.
    QVERIFY(QDir(used).removeRecursively());
    QCOMPARE(saveDialogStart("Tavelin", "備份檔案 (*.vbf)", ".vbf"), QString("Tavelin"));
}

QTEST_MAIN(TestFileDialogs)
#include "Tst_filedialogs.moc"

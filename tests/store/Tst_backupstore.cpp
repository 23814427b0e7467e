// Backups and restores on the data layer: the automatic backups take their
// slot and name their archives, an archive gives back the records, a
// restore replaces the file only with a sound copy, and a database held by
// another program makes the backup fail with a Chinese reason and no file.
#include "Storetestsupport.h"

#include "Archivereader.h"
#include "Archivewriter.h"
#include "Backupsnapshot.h"
#include "Backupstore.h"
#include "Clock.h"
#include "Reportfixture.h"
#include "Settingsstore.h"
#include "Velmodatabase.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <thread>

namespace {

void addRecords() {
    const auto t = AddTeacher(1, "陳大文");
    QVector<Reference<Student>> students;
    for (int i = 1; i <= 30; ++i)
        students << AddStudent(i, QString("學生%1").arg(i));
    AddCourse("M1", "數學", t, students);
    Database().commit();
}

void setDay(int day) {
    SetClockForTest(QDateTime(QDate(2026, 5, day), QTime(9, 0)).toSecsSinceEpoch());
}

} // namespace

class TestBackupStore : public QObject {
    Q_OBJECT
private slots:
    void startupBackupOncePerDayInTheChosenFolders();
    void exitBackupOnlyWhenChosen();
    void archiveGivesBackTheRecords();
    void snapshotInStepsHoldsTheLastCommitBeforeItIsWhole();
    void archiveRefusedOverTheDatabaseFile();
    void heldDatabaseFailsTheBackupWithAReason();
    void refusedRestoreChangesNothing();
};

void TestBackupStore::startupBackupOncePerDayInTheChosenFolders() {
    FreshDatabase fresh;
    setDay(1);
    SettingsStore settings;
    BackupRecord r = settings.backupSettings();
    BackupStore store;
    QVERIFY(store.startupArchives().isEmpty()); // the day the settings were made

    const QString one = fresh.folder() + "/one";
    QVERIFY(QDir().mkpath(one));
    r.totalBackup = 2;
    r.backupPath = true;
    r.path = " " + one + " ";
    r.backupPath2 = true;
    r.path2 = fresh.folder() + "/missing";
    settings.saveBackupSettings(r);

    setDay(2);
    QCOMPARE(store.startupArchives(), QStringList({one + "/Tavelin0.vbf"}));
    QVERIFY(!Database().inTransaction());
    QVERIFY(store.startupArchives().isEmpty()); // the second start that day
    setDay(3);
    QCOMPARE(store.startupArchives(), QStringList({one + "/Tavelin1.vbf"}));
    // Clock set back a day: due again; slots wrap at the number kept.
    setDay(2);
    QCOMPARE(store.startupArchives(), QStringList({one + "/Tavelin0.vbf"}));
    const BackupRecord after = settings.backupSettings();
    QCOMPARE(int(after.lastBackup), 1);
    QVERIFY(!after.isEveryTime);

    r = after;
    r.everyday = false;
    settings.saveBackupSettings(r);
    setDay(9);
    QVERIFY(store.startupArchives().isEmpty());
}

void TestBackupStore::exitBackupOnlyWhenChosen() {
    FreshDatabase fresh;
    SettingsStore settings;
    BackupRecord r = settings.backupSettings();
    BackupStore store;
    QVERIFY(store.exitArchives().isEmpty());
    QCOMPARE(int(settings.backupSettings().lastBackup), 0);

    r.everytime = true;
    r.lastBackup = 6;
    settings.saveBackupSettings(r);
    // Neither location chosen: the database folder.
    QCOMPARE(store.exitArchives(), QStringList({fresh.folder() + "/Tavelin6T.vbf"}));
    QCOMPARE(store.exitArchives(), QStringList({fresh.folder() + "/Tavelin0T.vbf"}));
    const BackupRecord after = settings.backupSettings();
    QCOMPARE(int(after.lastBackup), 1);
    QVERIFY(after.isEveryTime);
    QCOMPARE(after.lastBackupDate, r.lastBackupDate);
}

void TestBackupStore::archiveGivesBackTheRecords() {
    FreshDatabase fresh;
    addRecords();
    const QStringList atBackup = StoredRows(Database());
    ArchiveWriter writer;
    const QString archive = fresh.folder() + "/keep.vbf";
    QCOMPARE(BackupStore().writeArchive(writer, archive), QString());
    QVERIFY(!Database().inTransaction());
    QVERIFY(HiddenFilesIn(fresh.folder()).isEmpty());

    // Work goes on; the restore gives back the state of the archive.
    Database().execute("DELETE FROM Course_students");
    Database().commit();
    int lastPercent = -1;
    const RestoreOutcome outcome =
        BackupStore().restore(archive, [&](const QString&, int percent) { lastPercent = percent; });
    QCOMPARE(int(outcome.kind), int(RestoreOutcome::Restored));
    QCOMPARE(lastPercent, 100);
    QVERIFY(!Database().isOpen());
    QVERIFY(HiddenFilesIn(fresh.folder()).isEmpty());
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(StoredRows(Database()), atBackup);
}

// The daily backup's snapshot is copied while the desk works on: what the
// desk commits before the copy is whole is in the archive, what it
// commits after is not, and a step while the desk's change is still open
// copies nothing of it.
void TestBackupStore::snapshotInStepsHoldsTheLastCommitBeforeItIsWhole() {
    FreshDatabase fresh;
    addRecords();
    // Enough pages that the copy takes several steps on a file.
    for (int i = 100; i < 3100; ++i) {
        Student s;
        s.id = i;
        s.chineseName = QString("學生%1").arg(i);
        s.remark = QString("備註").repeated(200);
        Database().insert(s);
    }
    Database().commit();

    BackupSnapshot snapshot;
    QCOMPARE(snapshot.begin(), QString());
    const bool wholeAtOnce = snapshot.step(0);
    QCOMPARE(snapshot.fault(), QString());
    QCOMPARE(wholeAtOnce, Database().onServer());
    if (!wholeAtOnce) {
        const int before = snapshot.percent();
        QVERIFY(before < 100);
        // The desk's change, open: the copy waits for it.
        Database().execute("UPDATE Student SET remark = '改了' WHERE id = 1");
        QVERIFY(!snapshot.step(50));
        QCOMPARE(snapshot.percent(), before);
        Database().commit();
        AddStudent(9001, "複製期間加入");
        Database().commit();
    }
    QVERIFY(snapshot.finish());
    QCOMPARE(snapshot.fault(), QString());
    const QStringList atSnapshot = StoredRows(Database());
    AddStudent(9002, "複製完成後加入");
    Database().commit();

    // Archived on a thread of its own while nothing else is read.
    const QString archive = fresh.folder() + "/daily.vbf";
    QString fault = "not run";
    std::thread worker([&] {
        ArchiveWriter writer;
        fault = BackupStore::archiveSnapshot(writer, snapshot.member(), archive);
    });
    worker.join();
    QCOMPARE(fault, QString());
    BackupStore().noteArchive(archive);

    const RestoreOutcome outcome = BackupStore().restore(archive);
    QCOMPARE(int(outcome.kind), int(RestoreOutcome::Restored));
    QVERIFY(Database().open("Tavelin"));
    QCOMPARE(StoredRows(Database()), atSnapshot);
}

void TestBackupStore::archiveRefusedOverTheDatabaseFile() {
    SKIP_ON_SERVER();
    FreshDatabase fresh;
    addRecords();
    const QByteArray before = BytesOfFile(Database().filePath());
    ArchiveWriter writer;
    QVERIFY(!BackupStore().writeArchive(writer, Database().filePath()).isEmpty());
    QVERIFY(!BackupStore().writeArchive(writer, fresh.folder() + "/./Tavelin.vel").isEmpty());
    QCOMPARE(BytesOfFile(Database().filePath()), before);
}

void TestBackupStore::heldDatabaseFailsTheBackupWithAReason() {
    SKIP_ON_SERVER();
    FreshDatabase fresh;
    addRecords();
    SQLite::Database other(Database().filePath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    ArchiveWriter writer;
    const QString archive = fresh.folder() + "/held.vbf";
    QElapsedTimer timer;
    timer.start();
    const QString reason = BackupStore().writeArchive(writer, archive);
    QVERIFY2(reason.startsWith("資料庫正被另一個程式使用"), qPrintable(reason));
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(!QFile::exists(archive));
    QVERIFY(HiddenFilesIn(fresh.folder()).isEmpty());
    other.exec("ROLLBACK");
    QCOMPARE(BackupStore().writeArchive(writer, archive), QString());
}

void TestBackupStore::refusedRestoreChangesNothing() {
    SKIP_ON_SERVER();
    FreshDatabase fresh;
    addRecords();
    const QString notes = fresh.folder() + "/notes.txt";
    {
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("課程筆記\n").repeated(500));
    }
    ArchiveWriter writer;
    const QString archive = fresh.folder() + "/notes.vbf";
    QVERIFY(writer.backup({{notes, "Tavelin.vel"}}, archive));
    const QByteArray before = BytesOfFile(Database().filePath());
    const QStringList rowsBefore = StoredRows(Database());
    for (const QString& name : {archive, fresh.folder() + "/missing.vbf", notes}) {
        const RestoreOutcome outcome = BackupStore().restore(name);
        QCOMPARE(int(outcome.kind), int(RestoreOutcome::Refused));
        QVERIFY(!outcome.reason.isEmpty());
        QVERIFY(Database().isOpen());
        QCOMPARE(BytesOfFile(Database().filePath()), before);
        QVERIFY(HiddenFilesIn(fresh.folder()).isEmpty());
    }
    QCOMPARE(StoredRows(Database()), rowsBefore);
}

QTEST_GUILESS_MAIN(TestBackupStore)
#include "Tst_backupstore.moc"

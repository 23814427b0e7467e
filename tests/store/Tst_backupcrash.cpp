// Kills the start-of-run backup (written at once, and as the main window
// writes it beside the clerk's work), the end-of-run backup, a manual backup and
// a restore at random moments, and starts again after each kill the way
// the program does: the records are all there, every archive in the
// folders is a whole one (an archive being replaced is the old or the new
// one, never a part), and no file of the program's work is left behind.
#include "Storetestsupport.h"

#include "Archivereader.h"
#include "Archivewriter.h"
#include "Backupstore.h"
#include "Databasefile.h"
#include "Reportfixture.h"
#include "Settingsstore.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>
#include <random>

#include <signal.h>

namespace {

const QStringList Actions = {"startup", "background", "exit", "manual", "restore"};

void addRecords() {
    const auto t = AddTeacher(1, "陳大文");
    const auto c = AddCourse("M1", "數學", t);
    for (int i = 1; i <= 2500; ++i) {
        Student s;
        s.id = i;
        s.chineseName = QString("學生%1").arg(i);
        s.address = QString("九龍彌敦道%1號%2樓").arg(i * 7).arg(i % 30);
        s.remark = QString("備註").repeated(i % 40);
        const auto student = Database().insert(s);
        ClassTake lesson;
        lesson.transDate = At(2026, 1, 1) + i * 3600;
        lesson.course = c;
        lesson.teacher = t;
        lesson.hours = 1.5f;
        Attendance a;
        a.student = student;
        a.classTake = Database().insert(lesson);
        Database().insert(a);
    }
    Database().commit();
}

// The start of the program in folder: the database opened, the leftovers
// of interrupted work removed.
QString startAgain(const QString& folder) {
    velmoDatabase& db = Database();
    db.close();
    db.databaseFolder.clear();
    QDir::setCurrent(folder);
    if (!db.open("Tavelin"))
        return "open failed: " + db.lastError();
    BackupStore().removeLeftovers();
    return QString();
}

// Every archive in folder unpacks to a sound database of the program.
QString brokenArchive(const QString& folder, const QString& scratch) {
    for (const QString& name : QDir(folder).entryList({"*.vbf"}, QDir::Files)) {
        ArchiveReader reader;
        const QString unpacked = scratch + "/check.vel";
        QString why;
        if (!reader.extract(folder + "/" + name, "Tavelin.vel", unpacked))
            return name + ": " + reader.errorText();
        if (!IsRestorableDatabase(unpacked, &why))
            return name + ": " + why;
        QFile::remove(unpacked);
    }
    return QString();
}

// Files in folder that are not the database or a finished archive.
QStringList strayFiles(const QString& folder) {
    static const QRegularExpression expected("^(Tavelin\\.vel|keep\\.vbf|Tavelin[0-9]*T?\\.vbf)$");
    QStringList stray;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (!expected.match(name).hasMatch())
            stray << name;
    return stray;
}

} // namespace

class TestBackupCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLeavesNothingBehind();
};

void TestBackupCrash::killedAtRandomMomentsLeavesNothingBehind() {
    const unsigned seed = qEnvironmentVariableIsSet("VELMO_CRASH_SEED")
                              ? qEnvironmentVariableIntValue("VELMO_CRASH_SEED")
                              : 20261212u;
    const int runs = qEnvironmentVariableIsSet("VELMO_CRASH_RUNS")
                         ? qEnvironmentVariableIntValue("VELMO_CRASH_RUNS")
                         : 48;
    std::mt19937 random(seed);
    QTemporaryDir dir, scratch;
    const QString folder = dir.path();
    const QString one = folder + "/one";
    QVERIFY(QDir().mkpath(one));
    const QString previous = QDir::currentPath();
    {
        velmoDatabase& db = Database();
        db.close();
        db.databaseFolder.clear();
        QDir::setCurrent(folder);
        QVERIFY(db.open("Tavelin"));
        addRecords();
        ArchiveWriter writer;
        QCOMPARE(BackupStore().writeArchive(writer, folder + "/keep.vbf"), QString());
    }
    const QStringList records = StoredRows(Database(), {"BackupRecord"});
    const QByteArray keep = BytesOfFile(folder + "/keep.vbf");
    Database().close();

    // How long each action takes here, from "ready" to its end: the kills
    // fall anywhere in that span.
    std::map<QString, qint64> spanMs;
    std::map<QString, int> finished;
    int killed = 0;
    for (int run = 0; run < runs + Actions.size(); ++run) {
        const bool calibrating = run < Actions.size();
        const QString action = Actions[run % Actions.size()];
        QProcess driver;
        driver.start(VELMO_BACKUPDRIVER, {folder, action});
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
        QVERIFY2(driver.waitForReadyRead(30000), qPrintable(action + " never became ready"));
        QVERIFY(driver.readLine().startsWith("ready"));
        QElapsedTimer timer;
        timer.start();
        int delay = -1;
        if (calibrating) {
            QVERIFY(driver.waitForFinished(60000));
            spanMs[action] = std::max<qint64>(timer.elapsed(), 1);
        } else {
            delay = std::uniform_int_distribution<int>(0, int(spanMs[action] * 11 / 10))(random);
            QThread::msleep(delay);
            ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
            QVERIFY(driver.waitForFinished(10000));
        }
        const QByteArray out = driver.readAll();
        const QByteArray err = driver.readAllStandardError();
        if (driver.exitStatus() == QProcess::CrashExit) {
            ++killed;
        } else {
            QVERIFY2(driver.exitCode() == 0 && out.contains("done"),
                     qPrintable(QString("run %1 (%2): %3").arg(run).arg(action).arg(err)));
            ++finished[action];
        }

        const QString where = QString("run %1 (%2, seed %3, kill after %4 ms)")
                                  .arg(run)
                                  .arg(action)
                                  .arg(seed)
                                  .arg(delay);
        const QString started = startAgain(folder);
        QVERIFY2(started.isEmpty(), qPrintable(where + ": " + started));
        QCOMPARE(Database().scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QVERIFY2(StoredRows(Database(), {"BackupRecord"}) == records,
                 qPrintable(where + ": the records changed"));
        QVERIFY2(BytesOfFile(folder + "/keep.vbf") == keep,
                 qPrintable(where + ": keep.vbf changed"));
        for (const QString& f : {folder, one}) {
            const QString broken = brokenArchive(f, scratch.path());
            QVERIFY2(broken.isEmpty(), qPrintable(where + ": " + broken));
            const QStringList stray = strayFiles(f);
            QVERIFY2(stray.isEmpty(), qPrintable(where + ": left behind " + stray.join(", ")));
        }
        Database().close();
    }
    QDir::setCurrent(previous);
    qInfo("seed %u: %d runs, %d killed; spans startup %lld, background %lld, exit %lld, manual "
          "%lld, restore %lld ms",
          seed, runs, killed, spanMs["startup"], spanMs["background"], spanMs["exit"],
          spanMs["manual"], spanMs["restore"]);
    // Most runs must have been cut off in the middle of their work.
    QVERIFY(killed >= runs / 2);
}

QTEST_GUILESS_MAIN(TestBackupCrash)
#include "Tst_backupcrash.moc"

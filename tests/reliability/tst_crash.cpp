// Kills a program that is committing changes at random moments and checks,
// after each kill, that the database file is sound, that every change the
// program reported as committed is there and that nothing after the change
// in flight is.
#include "Changestream.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <random>

#include <signal.h>

namespace {

// Opens the database in folder the way the program does and reads it.
struct Reopened {
    QString integrity;
    CentreState state;
};

Reopened reopen(const QString& folder) {
    velmoDatabase& db = Database();
    db.close();
    db.databaseFolder.clear();
    QDir::setCurrent(folder);
    Reopened r;
    if (!db.open("Tavelin")) {
        r.integrity = "open failed: " + db.lastError();
        return r;
    }
    if (db.attachedProcesses() > 1) {
        r.integrity = "another process still has the database open";
        db.close();
        return r;
    }
    try {
        r.integrity = db.scalar("PRAGMA integrity_check").toString();
        r.state = ReadState(db);
    } catch (const std::exception& e) {
        r.integrity = QString("read failed: ") + e.what();
    }
    db.close();
    return r;
}

// The change numbers the driver printed, which must run on from first.
bool parseReported(const QByteArray& out, int first, int& last) {
    last = first - 1;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        bool ok = false;
        const int n = line.toInt(&ok);
        if (!ok || n != last + 1)
            return false;
        last = n;
    }
    return true;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomMomentsLosesNothing();
};

void TestCrash::killedAtRandomMomentsLosesNothing() {
    const unsigned seed = qEnvironmentVariableIsSet("VELMO_CRASH_SEED")
                              ? qEnvironmentVariableIntValue("VELMO_CRASH_SEED")
                              : 20261211u;
    std::mt19937 random(seed);
    // Mostly kills in the thick of the stream, some during start-up and the
    // opening of the file (the first run creates the tables).
    std::uniform_int_distribution<int> delayMs(0, 600);
    const int runs = qEnvironmentVariableIsSet("VELMO_CRASH_RUNS")
                         ? qEnvironmentVariableIntValue("VELMO_CRASH_RUNS")
                         : 80;

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    CentreState model;     // the state after change `committed`
    int committed = 0;     // the last change found in the file
    int reportedTotal = 0; // changes reported committed over all runs
    int inFlightFound = 0; // kills that came after commit, before the report
    int emptyRuns = 0;     // kills before the first commit of a run

    for (int run = 0; run < runs; ++run) {
        const int first = committed + 1;
        const int delay = delayMs(random);
        QProcess driver;
        driver.setProgram(VELMO_CRASHDRIVER);
        driver.setArguments({dir.path(), QString::number(first)});
        driver.start();
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
        QThread::msleep(delay);
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished(5000));
        const QByteArray err = driver.readAllStandardError();
        QVERIFY2(driver.exitStatus() == QProcess::CrashExit,
                 qPrintable(QString("run %1 ended by itself: %2").arg(run).arg(err)));

        int reported = 0;
        QVERIFY2(parseReported(driver.readAllStandardOutput(), first, reported),
                 qPrintable(QString("run %1: garbled report").arg(run)));
        reportedTotal += reported - committed;
        if (reported == committed)
            ++emptyRuns;

        const Reopened found = reopen(dir.path());
        QVERIFY2(
            found.integrity == "ok",
            qPrintable(QString("run %1 (seed %2): %3").arg(run).arg(seed).arg(found.integrity)));
        // Every reported change is there; the one in flight may be too.
        for (int n = committed + 1; n <= reported; ++n)
            ApplyChange(n, model);
        CentreState withInFlight = model;
        ApplyChange(reported + 1, withInFlight);
        if (found.state == withInFlight) {
            model = withInFlight;
            committed = reported + 1;
            ++inFlightFound;
        } else {
            QVERIFY2(found.state == model,
                     qPrintable(QString("run %1 (seed %2, kill after %3 ms, change %4): %5")
                                    .arg(run)
                                    .arg(seed)
                                    .arg(delay)
                                    .arg(reported)
                                    .arg(Difference(model, found.state))));
            committed = reported;
        }
    }
    QDir::setCurrent(previous);
    qInfo("seed %u: %d kills, %d changes reported and found, %d more found that were "
          "committed but not yet reported, %d kills before a first commit, last change %d",
          seed, runs, reportedTotal, inFlightFound, emptyRuns, committed);
    // The kills must have hit a running stream, not only start-ups.
    QVERIFY(reportedTotal > runs);
}

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"

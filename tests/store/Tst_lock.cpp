// One copy of the program a database file: the lock follows the file, not
// the name or the runtime folder. Two copies on one file are refused
// whatever their runtime folders; two centres in two folders run side by
// side; links planted where a lock might be looked for are not followed,
// and nothing is made outside the data folder; a refused copy changes and
// leaves nothing.
#include "Storetestsupport.h"

#include "Velmodatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Another copy of the program, holding the database of a folder open.
class OtherCopy {
public:
    OtherCopy(const QString& folder, const QString& runtimeFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeFolder);
        process_.setProcessEnvironment(env);
        process_.start(VELMO_OPENDRIVER, {folder});
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(20000))
            answer_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~OtherCopy() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    QString answer() const { return answer_; }

private:
    QProcess process_;
    QString answer_;
};

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Opens the program's database in folder (as a fresh start there would).
bool openIn(velmoDatabase& db, const QString& folder) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    db.databaseFolder.clear();
    const bool opened = db.open("Tavelin");
    QDir::setCurrent(previous);
    return opened;
}

} // namespace

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void twoRuntimeFoldersOnOneFileAreRefused();
    void twoCentresInTwoFoldersBothRun();
    void anotherPathToTheSameFileIsRefused();
    void plantedLinksAreNotFollowed();
    void lockDiesWithTheCopy();
};

void TestLock::twoRuntimeFoldersOnOneFileAreRefused() {
    FreshDatabase fresh;
    Database().close();
    QTemporaryDir runA, runB;
    OtherCopy first(fresh.folder(), runA.path());
    QCOMPARE(first.answer(), QString("open"));
    const QByteArray before = bytes(fresh.folder() + "/Tavelin.vel");

    OtherCopy second(fresh.folder(), runB.path());
    QCOMPARE(second.answer(), QString("second copy"));
    // This process, with yet another runtime folder, is refused too.
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runB.path()));
    velmoDatabase db;
    const bool opened = openIn(db, fresh.folder());
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
    QVERIFY(opened);
    QCOMPARE(db.attachedProcesses(), 2);
    db.close();
    QCOMPARE(bytes(fresh.folder() + "/Tavelin.vel"), before);
    QCOMPARE(filesIn(fresh.folder()), QStringList({"Tavelin.vel"}));
    // Nothing of the lock in the runtime folders.
    QCOMPARE(filesIn(runA.path()), QStringList());
    QCOMPARE(filesIn(runB.path()), QStringList());
}

void TestLock::twoCentresInTwoFoldersBothRun() {
    FreshDatabase fresh;
    QTemporaryDir other, run;
    OtherCopy centre(other.path(), run.path());
    QCOMPARE(centre.answer(), QString("open"));
    QVERIFY(Database().isOpen());
    QCOMPARE(Database().attachedProcesses(), 1);
    // A database of another name in the same folder is another centre too.
    velmoDatabase second;
    QVERIFY(second.open("Other"));
    QCOMPARE(second.attachedProcesses(), 1);
}

void TestLock::anotherPathToTheSameFileIsRefused() {
    FreshDatabase fresh;
    // The same file in another folder (a hard link): the same centre.
    QTemporaryDir elsewhere;
    QVERIFY(::link(QFile::encodeName(Database().filePath()).constData(),
                   QFile::encodeName(elsewhere.filePath("Tavelin.vel")).constData()) == 0);
    const QStringList files = filesIn(fresh.folder());
    velmoDatabase second;
    QVERIFY(openIn(second, elsewhere.path()));
    QCOMPARE(second.attachedProcesses(), 2);
    second.close();
    QCOMPARE(filesIn(fresh.folder()), files);
    QCOMPARE(filesIn(elsewhere.path()), QStringList({"Tavelin.vel"}));
    // Once the first copy has closed, the other path opens the same file.
    Database().close();
    QVERIFY(openIn(second, elsewhere.path()));
    QCOMPARE(second.attachedProcesses(), 1);
}

void TestLock::plantedLinksAreNotFollowed() {
    QTemporaryDir data, run, tmp, victim;
    const QString target = victim.filePath("chosen-by-another-user");
    // Links where a lock named after the database might be looked for.
    const QString uid = QString::number(getuid());
    QVERIFY(QDir().mkpath(tmp.filePath("velmo-" + uid)));
    for (const QString& planted :
         {run.filePath("Tavelin.lock"), tmp.filePath("velmo-" + uid + "/Tavelin.lock"),
          tmp.filePath("Tavelin.lock"), data.filePath(".Tavelin.lock"),
          data.filePath("Tavelin.lock")})
        QVERIFY(QFile::link(target, planted));
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    {
        velmoDatabase db;
        QVERIFY2(openIn(db, data.path()), qPrintable(db.lastError()));
        db.close();
    }
    qunsetenv("XDG_RUNTIME_DIR");
    {
        velmoDatabase db;
        QVERIFY2(openIn(db, data.path()), qPrintable(db.lastError()));
        db.close();
    }
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(filesIn(victim.path()), QStringList());

    // The database file itself a link to a file elsewhere: refused, the
    // file there untouched.
    QTemporaryDir second;
    const QString outside = victim.filePath("Tavelin.vel");
    QFile f(outside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("somebody else's file");
    f.close();
    QVERIFY(QFile::link(outside, second.filePath("Tavelin.vel")));
    velmoDatabase db;
    QVERIFY(!openIn(db, second.path()));
    QVERIFY2(db.lastError().startsWith("資料庫檔案是一個符號連結"), qPrintable(db.lastError()));
    QCOMPARE(bytes(outside), QByteArray("somebody else's file"));
    QCOMPARE(filesIn(victim.path()), QStringList({"Tavelin.vel"}));
    qunsetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
}

void TestLock::lockDiesWithTheCopy() {
    QTemporaryDir data, run;
    {
        OtherCopy first(data.path(), run.path());
        QCOMPARE(first.answer(), QString("open"));
    }
    // The other copy has ended: its lock is gone with it.
    velmoDatabase db;
    QVERIFY2(openIn(db, data.path()), qPrintable(db.lastError()));
    QCOMPARE(db.attachedProcesses(), 1);
    QCOMPARE(filesIn(data.path()), QStringList({"Tavelin.vel"}));
}

QTEST_GUILESS_MAIN(TestLock)
#include "Tst_lock.moc"

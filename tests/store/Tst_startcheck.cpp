// The start-up check of the database file: a file this program closed
// sound and nobody changed since is known as such; any change to it, by
// content, time or replacement, makes it unknown again, and a file damaged
// after the program closed it is refused at the next opening.
#include "Checkedfiles.h"
#include "Storetestsupport.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <utime.h>

class TestStartCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changesMakeTheFileUnknown_data();
    void changesMakeTheFileUnknown();
    void fileDamagedAfterClosingIsRefused();

private:
    QTemporaryDir cache_;
};

namespace {

// A database with a few hundred students, closed by the program.
QString closedDatabase(const QString& folder) {
    velmoDatabase& db = Database();
    db.close();
    db.databaseFolder = folder;
    if (!db.open("Tavelin"))
        return QString();
    for (int i = 1; i <= 400; ++i) {
        Student s;
        s.id = i;
        s.chineseName = QString("學生%1").arg(i);
        s.address = QString("九龍彌敦道%1號").arg(i);
        db.insert(s);
    }
    db.commit();
    const QString path = db.filePath();
    db.close();
    db.databaseFolder.clear();
    return path;
}

void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

void TestStartCheck::initTestCase() {
    // The notes go to a cache folder of this test's own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
}

void TestStartCheck::changesMakeTheFileUnknown_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("known");
    QTest::newRow("unchanged") << "none" << true;
    QTest::newRow("a page rewritten in place, same size") << "page" << false;
    QTest::newRow("only its time set back") << "time" << false;
    QTest::newRow("replaced by a copy of itself") << "copy" << false;
    QTest::newRow("grown by a page") << "grown" << false;
    QTest::newRow("forgotten") << "forget" << false;
}

void TestStartCheck::changesMakeTheFileUnknown() {
    QFETCH(QString, change);
    QFETCH(bool, known);
    QTemporaryDir dir;
    const QString path = closedDatabase(dir.path());
    QVERIFY(!path.isEmpty());
    QVERIFY(IsUnchangedSinceClosedSound(path));
    const QByteArray original = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    if (change == "page") {
        overwrite(path, original.size() / 2, original.mid(original.size() / 2, 64));
    } else if (change == "time") {
        utimbuf times{0, 0};
        QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
    } else if (change == "copy") {
        QVERIFY(QFile::copy(path, path + ".copy"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + ".copy", path));
    } else if (change == "grown") {
        overwrite(path, original.size(), QByteArray(4096, '\0'));
    } else if (change == "forget") {
        ForgetClosedSound(path);
    }
    QCOMPARE(IsUnchangedSinceClosedSound(path), known);
    QVERIFY(!IsUnchangedSinceClosedSound(dir.filePath("other.vel")));
}

void TestStartCheck::fileDamagedAfterClosingIsRefused() {
    QTemporaryDir dir;
    const QString path = closedDatabase(dir.path());
    QVERIFY(!path.isEmpty());
    const qint64 size = QFileInfo(path).size();
    // A page in the middle zeroed at once, the size kept.
    overwrite(path, (size / 4096 / 2) * 4096, QByteArray(4096, '\0'));
    velmoDatabase& db = Database();
    db.databaseFolder = dir.path();
    QVERIFY(!db.open("Tavelin"));
    QVERIFY(!db.lastError().isEmpty());
    db.databaseFolder.clear();

    // The sound file reopens after a clean close without complaint.
    QTemporaryDir again;
    db.databaseFolder = again.path();
    QVERIFY(!closedDatabase(again.path()).isEmpty());
    db.databaseFolder = again.path();
    QVERIFY2(db.open("Tavelin"), qPrintable(db.lastError()));
    QCOMPARE(db.scalar("SELECT count(*) FROM Student").toInt(), 400);
    db.close();
    db.databaseFolder.clear();
}

QTEST_MAIN(TestStartCheck)
#include "Tst_startcheck.moc"

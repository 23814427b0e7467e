// A database file that is not a database of the program, or is damaged,
// is refused when it is opened, and left exactly as it was.
#include "Damagedfiles.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

class TestDamagedDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void damagedFileRefusedUntouched_data();
    void damagedFileRefusedUntouched();
    void soundFileOpens();

private:
    QString previous_;
};

void TestDamagedDatabase::initTestCase() {
    previous_ = QDir::currentPath();
    QVERIFY(SoundDatabaseFile().size() > 200 * 1024);
}

void TestDamagedDatabase::cleanup() {
    Database().close();
    Database().databaseFolder.clear();
    QDir::setCurrent(previous_);
}

void TestDamagedDatabase::damagedFileRefusedUntouched_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const DamagedFile& f : DamagedFiles())
        QTest::newRow(f.name) << f.bytes;
}

void TestDamagedDatabase::damagedFileRefusedUntouched() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QVERIFY(WriteFileBytes("Tavelin.vel", bytes));

    velmoDatabase& db = Database();
    QVERIFY(!db.open("Tavelin"));
    QVERIFY(!db.isOpen());
    QVERIFY(!db.lastError().isEmpty());
    QVERIFY2(ReadFileBytes("Tavelin.vel") == bytes, "the file was changed");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tavelin.vel"});
    // Refused a second time just the same: nothing was "repaired" over it.
    QVERIFY(!db.open("Tavelin"));
    QVERIFY(ReadFileBytes("Tavelin.vel") == bytes);
}

void TestDamagedDatabase::soundFileOpens() {
    // The same file undamaged opens with its records, so the refusals above
    // are the damage's doing; the check stays quick.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QVERIFY(WriteFileBytes("Tavelin.vel", SoundDatabaseFile()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(Database().open("Tavelin"), qPrintable(Database().lastError()));
    qInfo("sound file of %lld bytes opened in %lld ms", qint64(SoundDatabaseFile().size()),
          clock.elapsed());
    QCOMPARE(Database().scalar("SELECT count(*) FROM Attendance").toInt(), 3000);
}

QTEST_MAIN(TestDamagedDatabase)
#include "tst_damageddatabase.moc"

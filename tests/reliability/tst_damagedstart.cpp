// Started on a database file that is not a database or is damaged, the
// main window says "資料庫開啟錯誤." with the cause on a second line,
// closes, and leaves the file as it was.
#include "Damagedfiles.h"
#include "Testsupport.h"
#include "Tmainform.h"
#include "Velmodatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestDamagedStart : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void mainWindowRefusesDamagedFile_data();
    void mainWindowRefusesDamagedFile();
};

void TestDamagedStart::cleanup() {
    Database().close();
    Database().databaseFolder.clear();
}

void TestDamagedStart::mainWindowRefusesDamagedFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const DamagedFile& f : DamagedFiles())
        QTest::newRow(f.name) << f.bytes;
}

void TestDamagedStart::mainWindowRefusesDamagedFile() {
    QFETCH(QByteArray, bytes);
    Database().close();
    Database().databaseFolder.clear();
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QVERIFY(WriteFileBytes("Tavelin.vel", bytes));

    ModalScript script;
    script.ok();
    {
        TMainForm w;
        w.show();
        QTRY_VERIFY(!w.isVisible());
    }
    QDir::setCurrent(previous);
    QCOMPARE(script.messages.size(), 1);
    const QStringList lines = script.messages[0].split('\n');
    QCOMPARE(lines.value(0), QString("資料庫開啟錯誤."));
    QVERIFY2(!lines.value(1).isEmpty(), "no cause given");
    QVERIFY(!Database().isOpen());
    QVERIFY2(ReadFileBytes(dir.filePath("Tavelin.vel")) == bytes, "the file was changed");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tavelin.vel"});
}

QTEST_MAIN(TestDamagedStart)
#include "tst_damagedstart.moc"

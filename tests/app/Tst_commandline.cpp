// The program's command line: --version and --help answer and end without
// touching a database; anything else is named and refused.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADatabase_data();
    void answersWithoutADatabase();
};

void TestCommandLine::answersWithoutADatabase_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "velmo " VELMO_VERSION "\n"
                               << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "velmo " VELMO_VERSION "\n"
                        << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "用法: velmo [選項]"
                            << "";
    QTest::newRow("help wins over version")
        << QStringList{"--version", "-h"} << 0 << "用法: velmo [選項]"
        << "";
    QTest::newRow("unknown option") << QStringList{"--verison"} << 2 << ""
                                    << "velmo: 不明的選項 --verison.";
    QTest::newRow("unknown after a known one") << QStringList{"--help", "extra"} << 2 << ""
                                               << "velmo: 不明的選項 extra.";
}

void TestCommandLine::answersWithoutADatabase() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir folder;
    QProcess velmo;
    velmo.setWorkingDirectory(folder.path());
    // No display either: the answer must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    velmo.setProcessEnvironment(env);
    velmo.start(VELMO_PROGRAM, arguments);
    QVERIFY(velmo.waitForFinished(30000));
    QCOMPARE(velmo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velmo.exitCode(), exitCode);
    const QString stdoutText = QString::fromUtf8(velmo.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(velmo.readAllStandardError());
    // Each answer goes to its own stream; the other stays empty.
    const auto begins = [](const QString& text, const QString& start) {
        return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
    };
    QVERIFY2(begins(stdoutText, out), qPrintable(stdoutText));
    QVERIFY2(begins(stderrText, err), qPrintable(stderrText));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "Tst_commandline.moc"

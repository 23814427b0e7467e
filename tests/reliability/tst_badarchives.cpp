// Restoring from an archive that is damaged, incomplete or not a backup of
// the program is refused through the backup window, and the database stays
// exactly as it was, open, with the program running on.
#include "Archivevolumes.h"
#include "Archivewriter.h"
#include "Damagedfiles.h"
#include "Databasefile.h"
#include "Filedialogs.h"
#include "Platformseams.h"
#include "Tbackupform.h"
#include "Testsupport.h"
#include "Velmodatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Compared only with the first line of the refusal message, because the cause follows on a second
// line.
const QString Refused = "修復失敗. 備份檔無效, 現有資料庫沒有改變.";

void addRecords() {
    velmoDatabase& db = Database();
    Teacher t;
    t.id = 1;
    t.chineseName = "陳老師";
    Course c;
    c.code = "M1";
    c.title = "數學";
    c.teacher = db.insert(t);
    QVector<Reference<Student>> students;
    // There are 400 students, each with one attendance at the single lesson. The final check
    // expects exactly this count.
    for (int i = 1; i <= 400; ++i) {
        Student s;
        s.id = i;
        s.chineseName = QString("學生%1").arg(i);
        s.remark = QString("備註%1").arg(i).repeated(i % 9);
        students << db.insert(s);
    }
    c.students = students;
    ClassTake lesson;
    lesson.course = db.insert(c);
    lesson.transDate = 1765000000;
    const Reference<ClassTake> held = db.insert(lesson);
    for (const auto& s : students) {
        Attendance a;
        a.student = s;
        a.classTake = held;
        db.insert(a);
    }
    db.commit();
}

// Writes an archive of the open database (or of source, under the
// database's member name) over as many volumes as limit asks.
bool writeArchive(const QString& archive, qint64 limit = 0, const QString& source = QString(),
                  const QString& member = "Tavelin.vel") {
    // The open database is first copied into a scratch folder and the copy is archived. That copy
    // is deleted when the function returns.
    QString file = source;
    QTemporaryDir scratch;
    if (file.isEmpty()) {
        file = scratch.filePath("snapshot");
        QString error;
        if (!SnapshotDatabase(Database().filePath(), file, &error))
            return false;
    }
    ArchiveWriter writer;
    writer.sizeLimit = limit;
    // Answers every request for another volume with yes, so that multi-volume archives are written
    // without a prompt.
    writer.onNeedDisk = [](quint16) { return true; };
    return writer.backup({{file, member}}, archive);
}

QByteArray fileBytes(const QString& path) {
    return ReadFileBytes(path);
}

void flipBit(const QString& path, qint64 at) {
    QByteArray b = fileBytes(path);
    // XOR with 0x10 changes a single bit, leaving the file length unchanged.
    b[at] = static_cast<char>(b[at] ^ 0x10);
    WriteFileBytes(path, b);
}

// A plain SQLite database that is not one of the program's.
QString foreignDatabase(const QString& folder) {
    const QString path = folder + "/other.db";
    sqlite3* db = nullptr;
    // The result is a valid SQLite file with an unrelated table. Return codes are ignored.
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('課程筆記')", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

} // namespace

class TestBadArchives : public QObject {
    Q_OBJECT
private slots:
    // Builds the sound database before any row opens a FreshDatabase. Building it closes
    // Database() and changes the current folder, so building it during a row would close that
    // row's database.
    void initTestCase() { QVERIFY(!SoundDatabaseFile().isEmpty()); }
    void badArchiveRefusedDatabaseUnchanged_data();
    void badArchiveRefusedDatabaseUnchanged();
};

void TestBadArchives::badArchiveRefusedDatabaseUnchanged_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind :
         {"empty file", "cut in half", "end record cut off", "first byte only",
          "bit flipped in the packed data", "bit flipped in the member header",
          "bit flipped in the directory", "zip of another file",
          "zip holding a text file as the database", "zip holding a damaged database",
          "zip holding a database of another program", "text file", "picture file",
          "damaged database file itself", "second volume missing", "last volume missing",
          "second volume of another backup", "second volume cut short"})
        QTest::newRow(kind) << QString(kind);
}

void TestBadArchives::badArchiveRefusedDatabaseUnchanged() {
    QFETCH(QString, kind);
    FreshDatabase fresh;
    addRecords();
    {
        // The backup window stores its default settings the first time.
        TBackupForm settings(nullptr);
    }
    Database().commit();
    const QString folder = fresh.folder();
    const QString archive = folder + "/Tavelin.vbf";
    QTemporaryDir elsewhere;
    const QString notes = elsewhere.filePath("notes.txt");
    WriteFileBytes(notes, QString("課程筆記\r\n").repeated(3000).toUtf8());

    // A limit that spreads the archive over three volumes.
    QVERIFY(writeArchive(archive));
    // One third of the single-volume size plus some slack. For example, a 30000-byte archive gives
    // a 10200-byte limit. The multi lambda checks that this yields at least three volumes.
    const qint64 multiLimit = QFileInfo(archive).size() / 3 + 200;
    // Removed so that each kind starts with no archive and writes its own.
    QFile::remove(archive);
    // A failing QVERIFY here returns only from the lambda. The check for currentTestFailed further
    // down stops the row instead.
    auto sound = [&] { QVERIFY(writeArchive(archive)); };
    auto multi = [&] {
        QVERIFY(writeArchive(archive, multiLimit));
        QVERIFY(ExistingVolumes(archive).size() >= 3);
    };
    auto cut = [&](qint64 keep) { WriteFileBytes(archive, fileBytes(archive).left(keep)); };

    if (kind == "empty file") {
        WriteFileBytes(archive, QByteArray());
    } else if (kind == "cut in half") {
        sound();
        cut(QFileInfo(archive).size() / 2);
    } else if (kind == "end record cut off") {
        sound();
        // Cutting 30 bytes removes the whole end-of-central-directory record, which is 22 bytes
        // when it has no comment, plus part of the directory before it.
        cut(QFileInfo(archive).size() - 30);
    } else if (kind == "first byte only") {
        sound();
        cut(1);
    } else if (kind == "bit flipped in the packed data") {
        sound();
        flipBit(archive, QFileInfo(archive).size() / 2);
    } else if (kind == "bit flipped in the member header") {
        sound();
        flipBit(archive, 31); // the member's name
    } else if (kind == "bit flipped in the directory") {
        sound();
        // 60 bytes from the end falls before that 22-byte end record, inside the central
        // directory.
        flipBit(archive, QFileInfo(archive).size() - 60);
    } else if (kind == "zip of another file") {
        QVERIFY(writeArchive(archive, 0, notes, "notes.txt"));
    } else if (kind == "zip holding a text file as the database") {
        // The text is stored under the default member name, so the archive looks like a backup
        // whose database is not a database.
        QVERIFY(writeArchive(archive, 0, notes));
    } else if (kind == "zip holding a damaged database") {
        const QString damaged = elsewhere.filePath("damaged.vel");
        WriteFileBytes(damaged, DamagedFiles()[9].bytes); // a page overwritten
        QVERIFY(writeArchive(archive, 0, damaged));
    } else if (kind == "zip holding a database of another program") {
        QVERIFY(writeArchive(archive, 0, foreignDatabase(elsewhere.path())));
    } else if (kind == "text file") {
        WriteFileBytes(archive, fileBytes(notes));
    } else if (kind == "picture file") {
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        WriteFileBytes(archive, png + QByteArray(5000, '\x42'));
    } else if (kind == "damaged database file itself") {
        WriteFileBytes(archive, DamagedFiles()[9].bytes);
    } else if (kind == "second volume missing" || kind == "last volume missing") {
        multi();
        const QStringList volumes = ExistingVolumes(archive);
        QFile::remove(kind == "second volume missing" ? volumes[1] : volumes.last());
    } else if (kind == "second volume of another backup") {
        multi();
        const QString second = ExistingVolumes(archive).value(1);
        const QByteArray ours = fileBytes(second);
        Student late;
        late.id = 9999;
        late.chineseName = "後來的學生";
        // A later student makes the second backup's data differ from ours. The QVERIFY below
        // confirms that the swapped volume really is foreign.
        Database().insert(late);
        Database().commit();
        const QString other = elsewhere.filePath("Other.vbf");
        QVERIFY(writeArchive(other, multiLimit));
        const QByteArray theirs = fileBytes(ExistingVolumes(other).value(1));
        QVERIFY(theirs != ours);
        WriteFileBytes(second, theirs);
    } else if (kind == "second volume cut short") {
        multi();
        const QString second = ExistingVolumes(archive).value(1);
        WriteFileBytes(second, fileBytes(second).left(1000));
    }

    if (QTest::currentTestFailed())
        return;

    // The database after the backup was taken, as it must stay.
    Database().execute("UPDATE Teacher SET chineseName = '備份後改名'");
    Database().commit();
    const QByteArray before = fileBytes(Database().filePath());
    // Hidden files are listed too, so that a leftover file from the restore would show up.
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    QList<int> ended;
    // Records exit codes instead of ending the process. An empty list afterwards means the program
    // would have kept running.
    SetEndProcessHandlerForTest([&ended](int code) { ended << code; });
    ModalScript s;
    // Answers the confirmation with yes and then the refusal with ok. Any further message would
    // make the count check fail.
    s.yes().ok();
    {
        TBackupForm form(nullptr);
        // The archive path is queued as the file dialog's answer before the restore asks for it.
        // The form's scope ends, destroying the form, before anything is checked.
        QueueFileAnswerForTest(archive);
        form.restoreClick();
    }
    SetEndProcessHandlerForTest(nullptr);

    QCOMPARE(s.messages.size(), 2);
    QCOMPARE(s.messages[0], QString("修復會取代現有的資料庫, 確定嗎?"));
    // The refusal names its cause on a second line.
    QCOMPARE(s.messages[1].section('\n', 0, 0), Refused);
    QVERIFY2(!s.messages[1].section('\n', 1).isEmpty(), qPrintable(s.messages[1]));
    QVERIFY(ended.isEmpty());
    QVERIFY(Database().isOpen());
    QVERIFY2(fileBytes(Database().filePath()) == before, "the database file was changed");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QCOMPARE(Database().scalar("SELECT chineseName FROM Teacher").toString(),
             QString("備份後改名"));
    QCOMPARE(Database().scalar("SELECT count(*) FROM Attendance").toInt(), 400);
    QCOMPARE(Database().scalar("PRAGMA integrity_check").toString(), QString("ok"));
    Database().commit();
}

QTEST_MAIN(TestBadArchives)
#include "tst_badarchives.moc"

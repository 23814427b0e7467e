/*
 * Builds a real database of the program once and then derives damaged copies from its bytes.
 * makeSoundDatabase fills the database in a temporary folder and returns the file's bytes, and
 * SoundDatabaseFile keeps them in a static. DamagedFiles truncates, overwrites or fakes parts of
 * those bytes, working in units of the SQLite page size read from the file header. It also adds
 * inputs that are not databases at all. Tests depend on the order of the returned list.
 */
#include "Damagedfiles.h"

#include "Velmodatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

QByteArray makeSoundDatabase() {
    velmoDatabase& db = Database();
    // Uses the shared Database(), so any database the caller has open gets closed. Building this
    // once, before a test opens its own database, avoids that.
    db.close();
    db.databaseFolder.clear();
    const QString previous = QDir::currentPath();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (!db.open("Tavelin"))
        qFatal("cannot make the sound database: %s", qPrintable(db.lastError()));
    // The remark length varies with i % 40, which spreads rows over many pages. The largest date,
    // at i = 3000, is 1700000000 + 259200000 = 1959200000, which still fits in an int.
    for (int i = 1; i <= 3000; ++i) {
        Student s;
        s.id = i;
        s.chineseName = QString("學生%1").arg(i);
        s.address = QString("九龍彌敦道%1號").arg(i);
        s.remark = QString("備註").repeated(i % 40);
        const Reference<Student> student = db.insert(s);
        ClassTake lesson;
        lesson.transDate = 1700000000 + i * 86400;
        lesson.hours = 1.5f;
        Attendance a;
        a.student = student;
        a.classTake = db.insert(lesson);
        db.insert(a);
    }
    db.commit();
    const QString path = db.filePath();
    db.close();
    db.databaseFolder.clear();
    QDir::setCurrent(previous);
    // The bytes are read before dir's destructor deletes the temporary folder.
    return ReadFileBytes(path);
}

int pageSize(const QByteArray& file) {
    // Bytes 16 and 17 hold the big-endian page size in the SQLite header, and the value 1 means
    // 65536.
    const int size = (uchar(file[16]) << 8) | uchar(file[17]);
    return size == 1 ? 65536 : size;
}

QByteArray withPage(QByteArray file, int page, int from, int count, char fill) {
    // Pages count from 1. With 4096-byte pages, page 3 at offset 0 starts at byte 8192. replace()
    // with an equal count keeps the file length unchanged.
    const int start = (page - 1) * pageSize(file) + from;
    file.replace(start, count, QByteArray(count, fill));
    return file;
}

} // namespace

QByteArray SoundDatabaseFile() {
    static const QByteArray sound = makeSoundDatabase();
    return sound;
}

std::vector<DamagedFile> DamagedFiles() {
    const QByteArray sound = SoundDatabaseFile();
    const int page = pageSize(sound);
    const int pages = sound.size() / page;
    const int middle = pages / 2;

    // A fixed seed makes the "random bytes" the same on every run.
    std::mt19937 random(11);
    QByteArray garbage(65536, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    QByteArray badPageSize = sound;
    // 0x1234 (4660) is not a power of two, so it is not a valid SQLite page size.
    badPageSize[16] = 0x12;
    badPageSize[17] = 0x34;

    // Callers index this list, and entry 9 is "page overwritten". Inserting or reordering entries
    // shifts what they get. The zip prefix is given an explicit length of 10 because it contains
    // NUL bytes. The schema page is overwritten from offset 100 onwards, which leaves the 100-byte
    // file header intact.
    return {
        {"random bytes", garbage},
        {"text file", QString("這不是資料庫.\r\n").repeated(200).toUtf8()},
        {"zip archive", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + garbage.left(4000)},
        {"header cut short", sound.left(60)},
        {"first page only", sound.left(page)},
        {"cut in half", sound.left(middle * page)},
        {"last page missing", sound.left(sound.size() - page)},
        {"bad page size", badPageSize},
        {"schema page overwritten", withPage(sound, 1, 100, 200, '\x5a')},
        {"page overwritten", withPage(sound, middle, 0, page, '\x5a')},
        {"page zeroed", withPage(sound, middle, 0, page, '\0')},
        {"page header damaged", withPage(sound, middle, 0, 8, '\xff')},
        {"last page zeroed", withPage(sound, pages, 0, page, '\0')},
    };
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

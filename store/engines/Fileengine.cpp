#include "Fileengine.h"

#include "Checkedfiles.h"
#include "Cp950.h"
#include "Databasefile.h"
#include "Filestatement.h"
#include "Schema.h"
#include "Storeerror.h"
#include "Trail.h"
#include "Velmoerror.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// How long a statement waits for a database another program holds.
constexpr int BusyTimeoutMs = 3000;

// Names sort by their code page 950 bytes (stroke order for Chinese).
int collateCp950(void*, int lenA, const void* a, int lenB, const void* b) {
    return CompareCp950(QString::fromUtf8(static_cast<const char*>(a), lenA),
                        QString::fromUtf8(static_cast<const char*>(b), lenB));
}

// Whether the file is as long as the pages its header counts: a file cut
// short or grown by foreign bytes is not.
bool sizeMatchesPageCount(SQLite::Database& db, const QString& file) {
    const qint64 pageSize = db.execAndGet("PRAGMA page_size").getInt64();
    const qint64 pages = db.execAndGet("PRAGMA page_count").getInt64();
    return QFileInfo(file).size() == pageSize * pages;
}

} // namespace

std::unique_ptr<StoreEngine> OpenFileEngine(const QString& path, QString* why) {
    auto engine = std::make_unique<FileEngine>(path);
    if (!engine->open(why))
        return nullptr;
    return engine;
}

FileEngine::FileEngine(QString path) : path_(std::move(path)) {}

FileEngine::~FileEngine() {
    close();
}

bool FileEngine::open(QString* why) {
    QString error;
    // A file that is not there yet is made by acquireLock; a failed open
    // takes it away again.
    const QFileInfo before(path_);
    const bool existed = before.exists() || before.isSymLink();
    if (!acquireLock(&error)) {
        if (!error.isEmpty()) {
            *why = error;
            return false;
        }
        otherCopy_ = true;
    }
    try {
        if (otherCopy_) {
            // Another copy of the program has this file open: it is opened
            // for reading only, so that attachedProcesses() tells the
            // caller, and nothing in it is read or written.
            db_ = std::make_unique<SQLite::Database>(path_.toStdString(), SQLite::OPEN_READONLY);
            return true;
        }
        openChecked();
    } catch (const velmoError& e) {
        error = e.message();
    } catch (const SQLite::Exception& e) {
        const int code = e.getExtendedErrorCode() > 0 ? e.getExtendedErrorCode() : e.getErrorCode();
        error = DatabaseFaultMessage(FaultOfSqliteCode(code), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        return true;
    *why = error;
    db_.reset();
    checkedSound_ = false;
    if (!existed && !otherCopy_ && QFileInfo(path_).size() == 0)
        QFile::remove(path_);
    releaseLock();
    return false;
}

// Opens the file this process holds the lock of, refuses it when it is
// damaged or of a later version, and brings it to this version.
void FileEngine::openChecked() {
    // One thread at a time uses the connection, so SQLite's own locking of
    // every call is left out.
    db_ = std::make_unique<SQLite::Database>(
        path_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    db_->setBusyTimeout(BusyTimeoutMs);
    sqlite3_create_collation_v2(db_->getHandle(), "CP950", SQLITE_UTF8, nullptr, collateCp950,
                                nullptr);
    RegisterTrailFunctions(*db_);
    // Reading the schema first fails on a file that is not a database,
    // before anything is written to it.
    db_->execAndGet("SELECT count(*) FROM sqlite_master");
    // A damaged file (a page overwritten or cut off) is refused as well,
    // before anything is written to it: its size must be the pages its
    // header counts, and the quick check reads every page once, without
    // the slower index comparisons. A file this program closed sound and
    // nobody has written since is not read through again.
    if (!sizeMatchesPageCount(*db_, path_) ||
        (!IsUnchangedSinceClosedSound(path_) &&
         db_->execAndGet("PRAGMA quick_check(1)").getString() != "ok"))
        throw SQLite::Exception("the database file is damaged", SQLITE_CORRUPT);
    checkedSound_ = true;
    // A file written by a later version of the program may hold columns
    // this one does not describe; upgrading it here would drop them.
    if (db_->execAndGet("PRAGMA user_version").getInt() > Schema::Version)
        throw velmoError("資料庫由較新版本的程式寫入, 這版本不能開啟.");
    db_->exec("PRAGMA synchronous = FULL");
    // The database must be writable now: a program holding it is reported
    // at once instead of at the first change.
    db_->exec("BEGIN IMMEDIATE");
    db_->exec("COMMIT");
    Schema::apply(*db_);
    db_->exec("PRAGMA foreign_keys = ON");
}

// The one-copy rule follows the database file itself: an exclusive flock
// on the file, opened in its own folder without following a symbolic link,
// so that another copy on the same file is refused by whatever path, user
// or runtime folder it comes, and nothing outside the folder is used. A
// file that does not exist yet is made here, empty, so that the lock is
// held before SQLite writes anything. False with why empty when another
// copy holds the lock; false with the reason when the file cannot be
// locked at all.
bool FileEngine::acquireLock(QString* why) {
    releaseLock();
    const QByteArray path = QFile::encodeName(path_);
    int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0644);
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            *why = "資料庫檔案是一個符號連結; 程式只開啟資料夾內真正的資料庫檔案.\n" + path_;
        else
            *why = DatabaseFaultMessage(
                error == EACCES || error == EROFS || error == EPERM ? DatabaseFault::ReadOnly
                                                                    : DatabaseFault::Other,
                path_ + ": " + QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = "資料庫檔案不是一般的檔案.\n" + path_;
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            *why = "資料庫檔案不能鎖定.\n" + QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    lockFd_ = fd;
    return true;
}

void FileEngine::releaseLock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

SQLite::Database& FileEngine::connection() {
    if (!db_)
        throw SQLite::Exception("資料庫未開啟.");
    return *db_;
}

void FileEngine::touchFile() {
    if (!path_.isEmpty())
        utime(QFile::encodeName(path_).constData(), nullptr);
}

void FileEngine::close() noexcept {
    if (db_) {
        abandon();
        db_.reset();
        if (checkedSound_)
            NoteClosedSound(path_);
    }
    checkedSound_ = false;
    releaseLock();
    otherCopy_ = false;
}

bool FileEngine::inTransaction() const {
    return db_ && sqlite3_get_autocommit(db_->getHandle()) == 0;
}

void FileEngine::beginReading() {
    if (!inTransaction())
        connection().exec("BEGIN");
}

void FileEngine::beginChange() {
    if (!inTransaction())
        connection().exec("BEGIN IMMEDIATE");
}

void FileEngine::beginWrite() {
    if (inTransaction()) {
        if (sqlite3_txn_state(db_->getHandle(), nullptr) == SQLITE_TXN_WRITE)
            db_->exec("ROLLBACK");
        else
            db_->exec("COMMIT");
    }
    connection().exec("BEGIN IMMEDIATE");
}

void FileEngine::commit() {
    if (inTransaction())
        db_->exec("COMMIT");
}

void FileEngine::rollback() {
    if (inTransaction())
        db_->exec("ROLLBACK");
}

void FileEngine::abandon() noexcept {
    if (inTransaction())
        sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void FileEngine::setWaitForDisk(bool wait) {
    connection().exec(wait ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
}

std::unique_ptr<EngineStatement> FileEngine::prepare(const std::string& sql) {
    return std::make_unique<FileStatement>(connection(), sql);
}

// A reader of its own reads the file while this connection reads too;
// none while this connection holds a transaction, whose changes the other
// reader would not see.
std::unique_ptr<StatementSource> FileEngine::secondReader() {
    if (inTransaction())
        return nullptr;
    return std::make_unique<FileReader>(path_);
}

std::optional<ArchiveMember> FileEngine::liveFileMember(const QString& name) {
    if (!FileHoldsEveryCommit(connection()))
        return std::nullopt;
    return DatabaseFileMember(connection(), name);
}

bool FileEngine::copyRecordsToFile(const QString& target, QString* error) {
    return SnapshotDatabase(path_, target, error);
}

void FileEngine::takeRecordsFrom(const QString&) {
    throw velmoError("資料庫檔案只能整個取代.");
}

std::string FileEngine::definitions() {
    std::string out;
    FileStatement q(connection(), "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                  "ORDER BY type, name");
    while (q.step())
        out += std::string(q.textAt(0)) + " " + q.textAt(1) + ": " + q.textAt(2) + "\n";
    return out;
}

void FileEngine::keepTrail(bool on) {
    if (!db_ || otherCopy_)
        return;
    if (on)
        MakeFileTrail(*db_);
    else
        DropFileTrail(*db_);
}

void FileEngine::enterTrail(const std::string& act, const std::string& detail,
                            const std::string& table, qint64 record) {
    auto s = prepare("INSERT INTO Audit(at, staff, override, computer, act, tableName, record, "
                     "before, after, detail) VALUES(velmo_now(), velmo_actor(0), velmo_actor(1), "
                     "velmo_actor(2), ?, ?, ?, '', '', ?)");
    s->bind(1, act);
    s->bind(2, table);
    s->bind(3, static_cast<int64_t>(record));
    s->bind(4, detail);
    s->exec();
}

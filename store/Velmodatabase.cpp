#include "Velmodatabase.h"

#include "Checkedfiles.h"
#include "Cp950.h"
#include "Foldercheck.h"
#include "Serverconnection.h"
#include "Serverschema.h"
#include "Storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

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

velmoDatabase& Database() {
    static velmoDatabase db;
    return db;
}

void BindParams(velmoStatement& s, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int n = i + 1;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            s.bind(n);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Char:
            s.bind(n, static_cast<int64_t>(v.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            s.bind(n, v.toDouble());
            break;
        default:
            if (v.isNull())
                s.bind(n);
            else
                s.bind(n, v.toString().toStdString());
        }
    }
}

velmoDatabase::velmoDatabase() = default;

velmoDatabase::~velmoDatabase() {
    close();
}

bool velmoDatabase::open(const QString& name, const QString& fileName) {
    lastError_.clear();
    // Number and date texts follow the user's locale from here on.
    QLocale::setDefault(QLocale::system());

    if (databaseFolder.isEmpty()) {
        const QString here = QDir::currentPath();
        if (IsRefusedFolder(here)) {
            lastError_ = "資料夾在網絡、光碟或唯讀的儲存裝置上, 資料庫不能放在這裏.\n" + here;
            return false;
        }
        databaseFolder = here;
    }
    databaseName = name;
    close();
    const QString serverSettings = QDir(databaseFolder).absoluteFilePath(ServerSettingsFile);
    if (fileName.isEmpty() && QFileInfo::exists(serverSettings))
        return openServer(serverSettings);

    const QString file = fileName.isEmpty() ? name + ".vel" : fileName;
    filePath_ = QDir(databaseFolder).absoluteFilePath(file);

    otherCopy_ = false;
    checkedSound_ = false;
    // A file that is not there yet is made by acquireLock; a failed open
    // takes it away again.
    const QFileInfo before(filePath_);
    const bool existed = before.exists() || before.isSymLink();
    if (!acquireLock(filePath_)) {
        if (!lastError_.isEmpty())
            return false;
        otherCopy_ = true;
    }
    try {
        if (otherCopy_) {
            // Another copy of the program has this file open: it is opened
            // for reading only, so that attachedProcesses() tells the
            // caller, and nothing in it is read or written.
            db_ =
                std::make_unique<SQLite::Database>(filePath_.toStdString(), SQLite::OPEN_READONLY);
            return true;
        }
        // One thread at a time uses the connection, so SQLite's own
        // locking of every call is left out.
        db_ = std::make_unique<SQLite::Database>(filePath_.toStdString(), SQLite::OPEN_READWRITE |
                                                                              SQLite::OPEN_CREATE |
                                                                              SQLite::OPEN_NOMUTEX);
        db_->setBusyTimeout(busyTimeoutMs);
        sqlite3_create_collation_v2(db_->getHandle(), "CP950", SQLITE_UTF8, nullptr, collateCp950,
                                    nullptr);
        // Reading the schema first fails on a file that is not a database,
        // before anything is written to it.
        db_->execAndGet("SELECT count(*) FROM sqlite_master");
        // A damaged file (a page overwritten or cut off) is refused as well,
        // before anything is written to it: its size must be the pages its
        // header counts, and the quick check reads every page once, without
        // the slower index comparisons. A file this program closed sound and
        // nobody has written since is not read through again.
        if (!sizeMatchesPageCount(*db_, filePath_) ||
            (!IsUnchangedSinceClosedSound(filePath_) &&
             db_->execAndGet("PRAGMA quick_check(1)").getString() != "ok"))
            throw SQLite::Exception("the database file is damaged", SQLITE_CORRUPT);
        checkedSound_ = true;
        // A file written by a later version of the program may hold columns
        // this one does not describe; upgrading it here would drop them.
        if (db_->execAndGet("PRAGMA user_version").getInt() > Schema::Version)
            throw velmoError("資料庫由較新版本的程式寫入, 這版本不能開啟.");
        db_->exec("PRAGMA synchronous = FULL");
        // The database must be writable now: a program holding it is
        // reported at once instead of at the first change.
        db_->exec("BEGIN IMMEDIATE");
        db_->exec("COMMIT");
        Schema::apply(*db_);
        db_->exec("PRAGMA foreign_keys = ON");
    } catch (const velmoError& e) {
        lastError_ = e.message();
    } catch (const SQLite::Exception& e) {
        const int code = e.getExtendedErrorCode() > 0 ? e.getExtendedErrorCode() : e.getErrorCode();
        lastError_ = DatabaseFaultMessage(FaultOfSqliteCode(code), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
    }
    if (!lastError_.isEmpty()) {
        db_.reset();
        if (!existed && !otherCopy_ && QFileInfo(filePath_).size() == 0)
            QFile::remove(filePath_);
        releaseLock();
        return false;
    }
    return true;
}

// A desk on a server: the records are there, the schema is brought to
// this version once under the server's lock, and many desks may work at
// once, so no one-copy lock is taken.
bool velmoDatabase::openServer(const QString& settingsFile) {
    const std::string connection = ReadServerSettings(settingsFile);
    if (connection.empty()) {
        lastError_ = "資料庫伺服器設定檔沒有連線資料.\n" + settingsFile;
        return false;
    }
    server_ = std::make_unique<ServerConnection>(connection);
    if (!server_->open(&lastError_)) {
        server_.reset();
        return false;
    }
    try {
        ServerSchema::apply(*server_);
    } catch (const velmoError& e) {
        lastError_ = e.message();
    } catch (const ServerFault& e) {
        lastError_ = ServerFaultMessage(e);
    }
    if (!lastError_.isEmpty()) {
        server_.reset();
        return false;
    }
    return true;
}

QString velmoDatabase::serverName() const {
    return server_ ? server_->serverName() : QString();
}

// The one-copy rule follows the database file itself: an exclusive flock
// on the file, opened in its own folder without following a symbolic link,
// so that another copy on the same file is refused by whatever path, user
// or runtime folder it comes, and nothing outside the folder is used. A
// file that does not exist yet is made here, empty, so that the lock is
// held before SQLite writes anything. False with lastError() empty when
// another copy holds the lock; false with the reason when the file cannot
// be locked at all.
bool velmoDatabase::acquireLock(const QString& file) {
    releaseLock();
    const QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0644);
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            lastError_ = "資料庫檔案是一個符號連結; 程式只開啟資料夾內真正的資料庫檔案.\n" + file;
        else
            lastError_ = DatabaseFaultMessage(
                error == EACCES || error == EROFS || error == EPERM ? DatabaseFault::ReadOnly
                                                                    : DatabaseFault::Other,
                file + ": " + QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        lastError_ = "資料庫檔案不是一般的檔案.\n" + file;
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            lastError_ = "資料庫檔案不能鎖定.\n" + QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    lockFd_ = fd;
    return true;
}

void velmoDatabase::releaseLock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void velmoDatabase::touchFile() {
    if (!server_ && !filePath_.isEmpty())
        utime(QFile::encodeName(filePath_).constData(), nullptr);
}

SQLite::Database& velmoDatabase::handle() {
    if (!db_)
        throw SQLite::Exception("資料庫未開啟.");
    return *db_;
}

ServerConnection& velmoDatabase::server() {
    if (!server_)
        throw velmoError("資料庫不在伺服器上.");
    return *server_;
}

bool velmoDatabase::inTransaction() const {
    if (server_)
        return server_->inTransaction();
    return db_ && sqlite3_get_autocommit(db_->getHandle()) == 0;
}

// A connection the server or the network dropped is made again at the
// start of the next action, outside any transaction.
void velmoDatabase::reconnectWhenBroken() {
    if (server_ && server_->isBroken())
        server_->reconnect();
}

// Begins a transaction on the server. A connection cut while the desk was
// idle (the server restarted, the network dropped overnight) held nothing
// unsaved, so it is made again at once instead of failing the action.
void velmoDatabase::beginOnServer() {
    reconnectWhenBroken();
    try {
        server_->exec("BEGIN");
    } catch (const ServerFault& e) {
        if (!e.connectionLost())
            throw;
        server_->reconnect();
        server_->exec("BEGIN");
    }
}

void velmoDatabase::ensureTransaction() {
    if (inTransaction())
        return;
    if (server_) {
        beginOnServer();
    } else {
        handle().exec("BEGIN");
    }
}

void velmoDatabase::beginTransaction() {
    if (inTransaction())
        return;
    if (server_) {
        beginOnServer();
    } else {
        handle().exec("BEGIN IMMEDIATE");
    }
}

void velmoDatabase::commit() {
    if (!inTransaction())
        return;
    if (server_)
        server_->exec("COMMIT");
    else
        db_->exec("COMMIT");
}

void velmoDatabase::rollback() {
    if (!inTransaction())
        return;
    if (server_)
        server_->exec("ROLLBACK");
    else
        db_->exec("ROLLBACK");
}

void velmoDatabase::lockRecord(const char* table, qint64 oid) {
    if (server_)
        query(std::string("SELECT oid FROM ") + table + " WHERE oid = ? FOR UPDATE", {oid})
            .executeStep();
}

void velmoDatabase::holdSubject(const char* subject) {
    if (server_)
        query("SELECT pg_advisory_xact_lock(hashtext(?))", {QString::fromUtf8(subject)})
            .executeStep();
}

void velmoDatabase::beginWrite() {
    writeFailed_ = false;
    if (server_) {
        // A transaction still open here is a reading, or a change no
        // guard completed: neither is kept.
        server_->abandon();
        beginOnServer();
        return;
    }
    if (inTransaction()) {
        if (sqlite3_txn_state(db_->getHandle(), nullptr) == SQLITE_TXN_WRITE)
            db_->exec("ROLLBACK");
        else
            db_->exec("COMMIT");
    }
    handle().exec("BEGIN IMMEDIATE");
}

void velmoDatabase::leaveWrite(bool completed) {
    --writeDepth_;
    if (!completed)
        writeFailed_ = true;
}

void velmoDatabase::abandonTransaction() {
    if (server_)
        server_->abandon();
    if (!db_)
        return;
    if (inTransaction())
        sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    writeFailed_ = false;
}

void velmoDatabase::close() {
    if (server_) {
        server_->abandon();
        server_.reset();
    }
    if (db_) {
        abandonTransaction();
        db_.reset();
        if (checkedSound_)
            NoteClosedSound(filePath_);
    }
    checkedSound_ = false;
    writeDepth_ = 0;
    releaseLock();
    otherCopy_ = false;
}

velmoStatement velmoDatabase::query(const std::string& sql, const QVariantList& params) {
    ensureTransaction();
    velmoStatement s = server_ ? velmoStatement(*server_, sql) : velmoStatement(handle(), sql);
    BindParams(s, params);
    return s;
}

int velmoDatabase::execute(const std::string& sql, const QVariantList& params) {
    velmoStatement s = query(sql, params);
    return s.exec();
}

QVariant velmoDatabase::scalar(const std::string& sql, const QVariantList& params) {
    velmoStatement s = query(sql, params);
    if (!s.executeStep())
        return QVariant();
    const velmoColumn c = s.getColumn(0);
    if (c.isNull())
        return QVariant();
    if (c.isInteger())
        return QVariant::fromValue<qint64>(c.getInt64());
    if (c.isFloat())
        return c.getDouble();
    return columnText(s, 0);
}

void velmoDatabase::saveStudents(Reference<Course> course,
                                 const QVector<Reference<Student>>& students) {
    // The order is the one of whichever desk saves last, never a mixture.
    lockRecord("Course", course.oid);
    execute("DELETE FROM Course_students WHERE course = ?", {course.oid});
    velmoStatement s =
        query("INSERT INTO Course_students(course, position, student) VALUES(?, ?, ?)");
    for (int i = 0; i < students.size(); ++i) {
        s.bind(1, static_cast<int64_t>(course.oid));
        s.bind(2, i);
        s.bind(3, static_cast<int64_t>(students[i].oid));
        s.exec();
        s.reset();
    }
}

#include "Stepcopy.h"

#include "Engine.h"
#include "Fileengine.h"
#include "Messagedetails.h"
#include "Velmoerror.h"

#include <QElapsedTimer>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace {

// Pages copied between two looks at the clock.
constexpr int PagesAtATime = 256;

[[noreturn]] void failCopy(const QString& details) {
    throw velmoError(WithDetails("不能複製資料庫作備份. 請檢查資料庫所在的磁碟空間.", details));
}

} // namespace

PageCopy::PageCopy(SQLite::Database& source, const QString& target) : source_(source.getHandle()) {
    try {
        target_ = std::make_unique<SQLite::Database>(QFile::encodeName(target).toStdString(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                                         SQLite::OPEN_NOMUTEX);
        // The copy is a work file: one cut off by a crash is removed at the
        // next start, so it keeps no journal and waits for no disk.
        target_->exec("PRAGMA journal_mode = OFF");
        target_->exec("PRAGMA synchronous = OFF");
    } catch (const std::exception& e) {
        failCopy(QString::fromUtf8(e.what()));
    }
    backup_ = sqlite3_backup_init(target_->getHandle(), "main", source_, "main");
    if (!backup_)
        failCopy(QString::fromUtf8(sqlite3_errmsg(target_->getHandle())));
}

PageCopy::~PageCopy() {
    if (backup_)
        sqlite3_backup_finish(backup_);
}

bool PageCopy::step(int milliseconds) {
    if (done_)
        return true;
    if (sqlite3_txn_state(source_, nullptr) == SQLITE_TXN_WRITE)
        return false;
    QElapsedTimer clock;
    clock.start();
    do {
        const int rc = sqlite3_backup_step(backup_, PagesAtATime);
        if (rc == SQLITE_DONE) {
            finish();
            return true;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return false;
        if (rc != SQLITE_OK)
            failCopy(QString::fromUtf8(sqlite3_errstr(rc)));
    } while (clock.elapsed() < milliseconds);
    return false;
}

// The copy is closed as soon as it is whole: later commits of the desk no
// longer reach it, so it stays the state of this moment.
void PageCopy::finish() {
    const int rc = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    target_.reset();
    if (rc != SQLITE_OK)
        failCopy(QString::fromUtf8(sqlite3_errstr(rc)));
    done_ = true;
}

int PageCopy::percent() const {
    if (done_)
        return 100;
    const int total = sqlite3_backup_pagecount(backup_);
    if (total <= 0)
        return 0;
    return static_cast<int>(100LL * (total - sqlite3_backup_remaining(backup_)) / total);
}

WholeCopy::WholeCopy(StoreEngine& engine, QString target)
    : engine_(engine), target_(std::move(target)) {}

bool WholeCopy::step(int) {
    if (done_)
        return true;
    QString error;
    if (!engine_.copyRecordsToFile(target_, &error))
        throw velmoError(error);
    done_ = true;
    return true;
}

std::unique_ptr<StepCopy> CopyRecordsInSteps(StoreEngine& engine, const QString& target) {
    if (auto* file = dynamic_cast<FileEngine*>(&engine))
        return std::make_unique<PageCopy>(file->connection(), target);
    return std::make_unique<WholeCopy>(engine, target);
}

// The records in a database file of this desk (SQLite). One copy of the
// program at a time writes the file: an exclusive lock on the file itself
// keeps a second copy to reading nothing. The file is checked when it is
// opened and brought to this version.
#pragma once

#include "Engine.h"

#include <SQLiteCpp/Database.h>

class FileEngine : public StoreEngine {
public:
    explicit FileEngine(QString path);
    ~FileEngine() override;

    // Locks, checks and upgrades the file; false with the reason (in
    // Chinese) in why. A file that was not there and could not be opened
    // is taken away again.
    bool open(QString* why);
    // The connection itself, for the tests that look at the file beneath.
    SQLite::Database& connection();

    bool onServer() const override { return false; }
    QString filePath() const override { return path_; }
    int attachedProcesses() const override { return otherCopy_ ? 2 : 1; }
    void touchFile() override;
    void close() noexcept override;

    bool inTransaction() const override;
    void beginReading() override;
    void beginChange() override;
    void beginWrite() override;
    void commit() override;
    void rollback() override;
    void abandon() noexcept override;

    void lockRecord(const char*, qint64) override {}
    void holdSubject(const char*) override {}
    void setWaitForDisk(bool wait) override;

    std::unique_ptr<EngineStatement> prepare(const std::string& sql) override;
    std::unique_ptr<StatementSource> secondReader() override;
    std::optional<ArchiveMember> liveFileMember(const QString& name) override;
    bool copyRecordsToFile(const QString& target, QString* error) override;
    void takeRecordsFrom(const QString& checkedFile) override;
    std::string definitions() override;
    void keepTrail(bool on) override;
    void enterTrail(const std::string& act, const std::string& detail, const std::string& table,
                    qint64 record) override;

private:
    void openChecked();
    bool acquireLock(QString* why);
    void releaseLock();

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    int lockFd_ = -1;
    bool otherCopy_ = false;
    bool checkedSound_ = false; // the open file passed the start-up check
};

// A copy of every record into a new database file, taken in short steps
// between the desk's own work so that the desk is never held up for long:
// the daily backup's snapshot. A file's copy goes page by page through
// SQLite's online backup from the desk's own connection, so a change the
// desk commits between two steps reaches the copy as well and the copy
// ends as the state of the last commit; a server's copy is read in one
// step as of one moment.
#pragma once

#include <QString>

#include <memory>

class StoreEngine;
struct sqlite3;
struct sqlite3_backup;
namespace SQLite {
class Database;
}

class StepCopy {
public:
    virtual ~StepCopy() = default;
    // Copies for about the given time; true once the copy is whole. Throws
    // velmoError with the reason in the user's words when it fails.
    virtual bool step(int milliseconds) = 0;
    // How far the copy is, 0 to 100.
    virtual int percent() const = 0;
};

// The copy of a file's pages through the desk's connection. A step taken
// while the desk's own write transaction is open does nothing: the pages
// it has changed are not committed yet.
class PageCopy : public StepCopy {
public:
    PageCopy(SQLite::Database& source, const QString& target);
    ~PageCopy() override;
    bool step(int milliseconds) override;
    int percent() const override;

private:
    void finish();

    sqlite3* source_;
    std::unique_ptr<SQLite::Database> target_;
    sqlite3_backup* backup_ = nullptr;
    bool done_ = false;
};

// The copy of the records an engine takes in steps: a file's pages, or a
// server's records in one go.
std::unique_ptr<StepCopy> CopyRecordsInSteps(StoreEngine& engine, const QString& target);

// The copy an engine makes in one go (copyRecordsToFile), taken at the
// first step.
class WholeCopy : public StepCopy {
public:
    WholeCopy(StoreEngine& engine, QString target);
    bool step(int milliseconds) override;
    int percent() const override { return done_ ? 100 : 0; }

private:
    StoreEngine& engine_;
    QString target_;
    bool done_ = false;
};

// The one interface behind which the records are kept: a database file of
// this desk (Fileengine.h) or a centre's server (Serverengine.h). The
// database object (Velmodatabase.h) and the statements (Velmostatement.h)
// speak only to it; every difference between the two lives in the engine
// that has it.
#pragma once

#include "Archivewriter.h"
#include "Changewatch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One prepared statement as an engine runs it: its parameters (1-based),
// its rows, and the values of the current row (0-based columns).
class EngineStatement {
public:
    virtual ~EngineStatement() = default;

    virtual void bindNull(int n) = 0;
    virtual void bind(int n, int64_t value) = 0;
    virtual void bind(int n, double value) = 0;
    virtual void bind(int n, const std::string& value) = 0;

    // Steps to the next row; false when there is none.
    virtual bool step() = 0;
    // Runs a statement that returns no rows; the changed row count.
    virtual int exec() = 0;
    // Ready to run again with the same parameters.
    virtual void reset() = 0;
    virtual int columnCount() = 0;
    // Refuses a column read where there is no row or no such column.
    virtual void checkColumn(int index) = 0;

    virtual bool isNull(int index) const = 0;
    virtual bool isInteger(int index) const = 0;
    virtual bool isFloat(int index) const = 0;
    virtual int64_t int64At(int index) const = 0;
    virtual int intAt(int index) const = 0;
    virtual double doubleAt(int index) const = 0;
    // UTF-8, valid while the row is current; "" for NULL.
    virtual const char* textAt(int index) const = 0;
    virtual int bytesAt(int index) const = 0;
};

// Whatever prepares statements: an engine, or a second reader of a file.
class StatementSource {
public:
    virtual ~StatementSource() = default;
    virtual std::unique_ptr<EngineStatement> prepare(const std::string& sql) = 0;
};

class StoreEngine : public StatementSource {
public:
    // Whether the records are on a server (many desks at once).
    virtual bool onServer() const = 0;
    // "host:port/database" of a server; empty on a file.
    virtual QString serverName() const { return QString(); }
    // The database file; empty on a server.
    virtual QString filePath() const { return QString(); }
    // Processes that have these records open now, this one included, as
    // far as this desk can tell.
    virtual int attachedProcesses() const = 0;
    // Sets the database file's last-write time to now (a file only).
    virtual void touchFile() {}
    // Gives the connection up, with whatever transaction is open.
    virtual void close() noexcept = 0;

    // Transactions. beginReading starts one as the first statement after
    // a commit or rollback does; beginChange takes the write lock for it;
    // beginWrite is the write guard's start: a reading still open ends, a
    // change no guard completed is rolled back, and the lock is taken.
    virtual bool inTransaction() const = 0;
    virtual void beginReading() = 0;
    virtual void beginChange() = 0;
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Rolls back whatever is open; never throws.
    virtual void abandon() noexcept = 0;

    // Holds a record, or a subject (numbers handed out in turn, the daily
    // backup), against other desks until the transaction ends. A file's
    // write transaction already keeps every other writer out.
    virtual void lockRecord(const char* table, qint64 oid) = 0;
    virtual void holdSubject(const char* subject) = 0;
    // Whether every commit waits until the disk holds it; a bulk writer
    // that can start over turns it off for a while.
    virtual void setWaitForDisk(bool wait) = 0;

    // Tells the other desks, as this change commits, that the records
    // changed (a server only; called by the write guard before commit).
    virtual void announceChange() {}
    // A watch on the other desks' changes, or none where one desk writes
    // at a time (a file).
    virtual std::unique_ptr<ChangeWatch> watchChanges() { return nullptr; }

    // A second connection that reads the records at the same time as this
    // one, or none where the engine has only the one.
    virtual std::unique_ptr<StatementSource> secondReader() { return nullptr; }
    // The database file itself as an archive member, read as it is, when
    // it holds every commit while the write lock is held; none otherwise.
    virtual std::optional<ArchiveMember> liveFileMember(const QString& name) = 0;
    // Writes every record, as of one moment, into target, a new database
    // file of this version. False with the reason.
    virtual bool copyRecordsToFile(const QString& target, QString* error) = 0;
    // Every stored definition (tables and their columns, rules, indexes,
    // functions, triggers) as text, one a line in a fixed order, read from
    // the database's own catalogue: what a digest pins to the version.
    virtual std::string definitions() = 0;
    // Replaces every record by those of a checked database file in one
    // transaction (a server; a file is replaced as a whole by its owner).
    virtual void takeRecordsFrom(const QString& checkedFile) = 0;

    // --- The audit trail and the staff's login roles ---

    // Keeps the trail of record changes from now on, or stops keeping it
    // (staff accounts turned on or off). A file makes or drops its
    // connection's trail triggers; a server's triggers read the setting
    // themselves.
    virtual void keepTrail(bool on) = 0;
    // Enters an act that is no record change into the trail, inside the
    // transaction under way (a server through its own function, since the
    // desks may not write the trail themselves).
    virtual void enterTrail(const std::string& act, const std::string& detail,
                            const std::string& table, qint64 record) = 0;
    // Whether the staff log in as login roles of the server (which then
    // keeps their passwords), rather than against hashes in Staff.
    virtual bool keepsStaffRoles() const { return false; }
    // Makes, changes the password of, or changes the kind and the log-in
    // right of a member's login role; empty when done, else the refusal
    // in the user's words. Only a server keeps roles.
    virtual QString makeStaffRole(const QString& /*login*/, const QString& /*password*/,
                                  bool /*owner*/) {
        return QString();
    }
    virtual QString setStaffRolePassword(const QString& /*login*/, const QString& /*password*/) {
        return QString();
    }
    virtual QString setStaffRoleKind(const QString& /*login*/, bool /*owner*/, bool /*disabled*/) {
        return QString();
    }
    // Whether the server takes this login name and password.
    virtual bool checkStaffPassword(const QString& /*login*/, const QString& /*password*/) {
        return false;
    }
    // The member this connection is logged in as on a server (its login
    // role), empty on a file or for the settings file's own role.
    virtual QString loggedInRole() const { return QString(); }
    // Runs what follows, until actAsSelf(), through a connection of the
    // owner (an override on a server, where the clerk's own login role
    // lacks the right); the trail names the clerk and the owner. Empty
    // when done, else the refusal. A file needs no second connection.
    virtual QString actAs(const QString& /*ownerLogin*/, const QString& /*password*/) {
        return QString();
    }
    virtual void actAsSelf() {}
};

// The engine of a database file, locked for this process, checked and
// brought to this version; none with the reason in why.
std::unique_ptr<StoreEngine> OpenFileEngine(const QString& path, QString* why);
// The engine of the server a settings file names, its schema brought to
// this version; none with the reason in why.
std::unique_ptr<StoreEngine> OpenServerEngine(const QString& settingsFile, QString* why);

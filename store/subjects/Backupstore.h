// Backups and restores of the database file. The automatic backups at
// start-up and at exit advance their slot in the settings and name the
// archives to write; every archive is a consistent snapshot of the
// database written while the write lock keeps other changes out; a
// restore installs only the program's own records, checked, in a new
// database that replaces the file in one rename. Results and reasons come
// back as values: no dialogs here.
#pragma once

#include "Archivewriter.h"
#include "Records.h"

#include <QString>
#include <QStringList>
#include <functional>

class velmoDatabase;
velmoDatabase& Database();

// How a restore ended.
// A server's backup restored into a file keeps no passwords: the accounts
// are turned off until the owner turns them on again.
inline const QString SuspendedAccountsText =
    "備份來自資料庫伺服器, 不包括職員的密碼, 所以職員帳戶已暫停. 請東主在 [職員帳戶] "
    "用自己的登入名稱重新啟用帳戶, 再為其他職員重設密碼.";

struct RestoreOutcome {
    enum Kind {
        // The archive holds no sound database: nothing was changed and the
        // database is still open.
        Refused,
        // The database was closed and its file replaced.
        Restored,
        // The database was closed but its file could not be replaced.
        NotReplaced,
    };
    Kind kind = Refused;
    // Why it was refused or failed, in Chinese; when restored, what the
    // restore changed besides the records (SuspendedAccountsText) or empty.
    QString reason;
    // What the archive held besides the records (triggers, views, tables,
    // columns or indexes this program does not know), left out.
    QStringList leftOut;
};

class BackupStore {
public:
    explicit BackupStore(velmoDatabase& db = Database());

    // The database file every backup archives.
    QString databaseFile() const;

    // The start-of-run backup: when the daily backup is due, takes its slot
    // and day in the settings (committed, so a failed archive still uses
    // them) and returns the archives to write; empty when none is due.
    QStringList startupArchives();
    // The end-of-run backup: when the settings ask for one, takes its slot
    // and returns the archives to write; empty otherwise.
    QStringList exitArchives();

    // Writes one archive of the database into fileName with writer (its
    // size limit and events set by the caller). Returns empty when the
    // archive is complete, else why not.
    QString writeArchive(ArchiveWriter& writer, const QString& fileName);

    // Writes the archive of a whole snapshot (BackupSnapshot) into
    // fileName. Uses no connection to the records, so it may run on a
    // thread of its own. Returns empty when the archive is complete, else
    // why not.
    static QString archiveSnapshot(ArchiveWriter& writer, const ArchiveMember& snapshot,
                                   const QString& fileName);
    // Notes an archive written off the window's thread in the audit trail.
    void noteArchive(const QString& fileName);

    // Unpacks the database from archiveName beside the database file (when
    // there is room for it), checks it as a start-up does, brings it to
    // this version and copies its records into a new database of this
    // build's schema; only that new database replaces the database file,
    // which closes the database. Anything refused leaves the database as
    // it was, open.
    RestoreOutcome restore(const QString& archiveName,
                           const std::function<void(const QString&, int)>& progress = {});

    // Removes what an interrupted backup or restore left behind: the
    // program's own temporary files (by their naming pattern only) beside
    // the database and in the folders of the automatic archives, and a
    // journal of the database that holds nothing to roll back (SQLite has
    // rolled back any that did when the database opened). Returns the
    // files removed.
    QStringList removeLeftovers();

private:
    QStringList automaticArchives(const BackupRecord& settings, const QString& nameEnding) const;
    QString writeArchiveOnly(ArchiveWriter& writer, const QString& fileName);
    QString writeServerArchive(ArchiveWriter& writer, const QString& fileName);
    RestoreOutcome restoreOntoServer(const QString& checkedFile, const QStringList& leftOut);

    velmoDatabase& db_;
};

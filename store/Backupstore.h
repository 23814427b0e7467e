// Backups and restores of the database file. The automatic backups at
// start-up and at exit advance their slot in the settings and name the
// archives to write; every archive is a consistent snapshot of the
// database written while the write lock keeps other changes out; a
// restore replaces the database file only with a sound copy, in one
// rename. Results and reasons come back as values: no dialogs here.
#pragma once

#include "Records.h"

#include <QString>
#include <QStringList>
#include <functional>

class ArchiveWriter;
class velmoDatabase;
velmoDatabase& Database();

// How a restore ended.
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
    // Why it was refused or failed (empty when restored).
    QString reason;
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

    // Unpacks the database from archiveName beside the database file and
    // checks it; only a sound copy replaces the database file, which
    // closes the database.
    RestoreOutcome restore(const QString& archiveName,
                           const std::function<void(const QString&, int)>& progress = {});

private:
    QStringList automaticArchives(const BackupRecord& settings, const QString& nameEnding) const;

    velmoDatabase& db_;
};

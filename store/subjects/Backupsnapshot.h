// The daily backup's snapshot of the records: a database file beside the
// database, copied in short steps between the desk's own work, so that the
// desk goes on while it is taken; once whole it is the state of one moment
// and is archived off the window's thread (BackupStore::archiveSnapshot),
// where no connection to the records is used. The file is a hidden work
// file: removed when the snapshot ends, and by the next start's
// removeLeftovers when a crash ended the program first.
#pragma once

#include "Archivewriter.h"

#include <QString>

#include <memory>

class StepCopy;
class WorkFile;
class velmoDatabase;
velmoDatabase& Database();

class BackupSnapshot {
public:
    explicit BackupSnapshot(velmoDatabase& db = Database());
    ~BackupSnapshot();

    // Starts the copy; empty when started, else why not, in the user's words.
    QString begin();
    // Copies for about the given time; true once the copy is whole or has
    // failed (fault() says why).
    bool step(int milliseconds);
    // Copies to the end at once.
    bool finish();
    bool whole() const { return whole_; }
    int percent() const;
    QString fault() const { return fault_; }
    // The whole copy as the member of an archive, named as the database file.
    ArchiveMember member() const;

private:
    velmoDatabase& db_;
    std::unique_ptr<WorkFile> file_;
    std::unique_ptr<StepCopy> copy_;
    QString fault_;
    bool whole_ = false;
};

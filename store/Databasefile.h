// The database file as the backups see it: a consistent copy of the open
// database, the checks an unpacked copy must pass before it may replace
// the database, the new database its records are copied into, and the
// replacement itself.
#pragma once

#include <QString>
#include <QStringList>

// Copies the database file into the file target (created or overwritten)
// with SQLite's backup facility, so the copy is one consistent committed
// state. It reads through a connection of its own: the program's connection
// may hold the write lock meanwhile, which keeps every writer out while the
// copy is taken. False with the reason in error.
bool SnapshotDatabase(const QString& databaseFile, const QString& target, QString* error);

// Whether file is a sound database of this program, as far as can be told
// without changing it: SQLite's integrity check passes, it was not written
// by a later version, and every record table is there as a table. False
// with the reason (in Chinese).
bool IsRestorableDatabase(const QString& file, QString* why);

// Makes target a new database of this build's schema holding the records
// of candidate, an unpacked copy that IsRestorableDatabase accepted. The
// candidate is brought to this version first (it is changed: its triggers
// and views are dropped and older layouts upgraded). Only the known columns
// of the known tables are copied, with their value types and references
// checked, so nothing else in the candidate (triggers, views, indexes,
// settings of the file) reaches target. False with the reason (in Chinese)
// when the records are not sound; leftOut names the parts of the candidate
// that were not copied.
bool RebuildFromCandidate(const QString& candidate, const QString& target, QString* why,
                          QStringList* leftOut);

// Puts the checked file in place of the database file in one rename, after
// removing journal files that belonged to the replaced database. The
// database must be closed.
bool ReplaceDatabaseFile(const QString& checkedFile, const QString& databaseFile, QString* error);

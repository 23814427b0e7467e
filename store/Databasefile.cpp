#include "Databasefile.h"

#include "Records.h"
#include "Schema.h"

#include <QFile>
#include <QSet>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

QStringList recordTables() {
    return {Table<Student>::name,           Table<Teacher>::name,    Table<Course>::name,
            Table<ClassTake>::name,         Table<Attendance>::name, Table<BackupRecord>::name,
            Table<PrintPreviewSetup>::name, Table<Mail>::name,       Table<MailSetup>::name};
}

void setText(QString* out, const QString& text) {
    if (out)
        *out = text;
}

} // namespace

bool SnapshotDatabase(const QString& databaseFile, const QString& target, QString* error) {
    try {
        SQLite::Database source(QFile::encodeName(databaseFile).toStdString(),
                                SQLite::OPEN_READONLY);
        source.setBusyTimeout(60 * 1000);
        QFile::remove(target);
        SQLite::Database copy(QFile::encodeName(target).toStdString(),
                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Backup backup(copy, "main", source, "main");
        if (backup.executeStep(-1) != SQLITE_DONE) {
            setText(error, "the backup of the database did not finish");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        setText(error, QString::fromUtf8(e.what()));
        return false;
    }
}

bool FileHoldsEveryCommit(SQLite::Database& connection) {
    try {
        SQLite::Statement mode(connection, "PRAGMA journal_mode");
        return mode.executeStep() &&
               QString::fromStdString(mode.getColumn(0).getString()).toLower() != "wal";
    } catch (const std::exception&) {
        return false;
    }
}

bool IsRestorableDatabase(const QString& file, QString* why) {
    try {
        SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok") {
            setText(why, "integrity check failed");
            return false;
        }
        QSet<QString> present;
        SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (tables.executeStep())
            present.insert(QString::fromStdString(tables.getColumn(0).getString()));
        for (const QString& table : recordTables()) {
            if (!present.contains(table)) {
                setText(why, "table " + table + " is missing");
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        setText(why, QString::fromUtf8(e.what()));
        return false;
    }
}

bool ReplaceDatabaseFile(const QString& checkedFile, const QString& databaseFile, QString* error) {
    for (const char* extra : {"-journal", "-wal", "-shm"})
        QFile::remove(databaseFile + extra);
    if (std::rename(QFile::encodeName(checkedFile).constData(),
                    QFile::encodeName(databaseFile).constData()) != 0) {
        setText(error, "cannot replace " + databaseFile);
        return false;
    }
    return true;
}

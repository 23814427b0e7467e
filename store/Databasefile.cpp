#include "Databasefile.h"

#include "Records.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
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

ArchiveMember DatabaseFileMember(SQLite::Database& connection, const QString& name) {
    ArchiveMember member;
    member.name = name;
    member.source = QString::fromUtf8(sqlite3_db_filename(connection.getHandle(), "main"));
    member.modified = QFileInfo(member.source).lastModified();
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(connection.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        member.read = [](qint64, char*, qint64) { return false; };
        return member;
    }
    member.size = size;
    member.read = [file](qint64 offset, char* data, qint64 count) {
        while (count > 0) {
            const int n = static_cast<int>(std::min<qint64>(count, 1 << 30));
            if (file->pMethods->xRead(file, data, n, offset) != SQLITE_OK)
                return false;
            data += n;
            offset += n;
            count -= n;
        }
        return true;
    };
    return member;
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

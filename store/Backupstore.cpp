#include "Backupstore.h"

#include "Archivereader.h"
#include "Archivewriter.h"
#include "Databasefile.h"
#include "Datetime.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString BackupSuffix = ".vbf";

bool IsFolder(const QString& text) {
    return !text.trimmed().isEmpty() && QFileInfo(text.trimmed()).isDir();
}

// The folder text and a file name, with one separator between them.
QString InFolder(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

// A hidden temporary name beside file, for work on its behalf.
QString HiddenNameBeside(const QString& file, const QString& purpose) {
    const QFileInfo info(file);
    return info.absolutePath() + "/." + info.fileName() + "." + purpose + ".XXXXXX";
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

qint8 NextSlot(int slot, int slotCount) {
    return static_cast<qint8>((slot + 1) % std::max(1, slotCount));
}

// Takes the next slot of the automatic backups in the stored settings.
void TakeSlot(velmoCursor<BackupRecord>& settings, bool atExit) {
    BackupRecord& record = settings.get();
    record.lastBackup = NextSlot(record.lastBackup, record.totalBackup);
    record.isEveryTime = atExit;
    settings.update();
}

} // namespace

BackupStore::BackupStore(velmoDatabase& db) : db_(db) {}

QString BackupStore::databaseFile() const {
    return InFolder(db_.databaseFolder, db_.databaseName + ".vel");
}

QStringList BackupStore::startupArchives() {
    return Write(db_, [&] {
        velmoCursor<BackupRecord> settings(db_);
        if (settings.select("ORDER BY oid") == 0 || !settings->everyday)
            return QStringList();
        BackupRecord& record = settings.get();
        const QString timeOfDay = TimeOfDayText(record.lastBackupDate);
        dbDateTime day = record.lastBackupDate;
        SetTimeOfDay(day, "00:00");
        // Any other day, earlier or later, makes the backup due.
        if (day == TodayMidnight())
            return QStringList();
        const int slot = record.lastBackup;
        record.lastBackupDate = TodayMidnight();
        SetTimeOfDay(record.lastBackupDate, timeOfDay);
        TakeSlot(settings, false);
        return automaticArchives(record, QString::number(slot) + BackupSuffix);
    });
}

QStringList BackupStore::exitArchives() {
    return Write(db_, [&] {
        velmoCursor<BackupRecord> settings(db_);
        if (settings.select("ORDER BY oid") == 0 || !settings->everytime)
            return QStringList();
        const int slot = settings->lastBackup;
        TakeSlot(settings, true);
        return automaticArchives(settings.get(), QString::number(slot) + "T" + BackupSuffix);
    });
}

// One archive in each chosen location whose folder exists, or in the
// database folder when there is none.
QStringList BackupStore::automaticArchives(const BackupRecord& record,
                                           const QString& nameEnding) const {
    QStringList folders;
    if (record.backupPath && IsFolder(record.path))
        folders << record.path.trimmed();
    if (record.backupPath2 && IsFolder(record.path2))
        folders << record.path2.trimmed();
    if (folders.isEmpty())
        folders << db_.databaseFolder;
    QStringList archives;
    for (const QString& folder : folders)
        archives << InFolder(folder, db_.databaseName + nameEnding);
    return archives;
}

// A snapshot of the database beside it, archived under the database
// file's own name. The write lock is held meanwhile, so the snapshot is
// the state of the last commit and nothing changes while it is taken.
QString BackupStore::writeArchive(ArchiveWriter& writer, const QString& fileName) {
    const QString database = databaseFile();
    if (!db_.isOpen() || SameFile(fileName, database))
        return "備份檔不能取代資料庫檔案.";
    try {
        return Write(db_, [&]() -> QString {
            db_.touchFile();
            QTemporaryFile snapshot(HiddenNameBeside(database, "snapshot"));
            if (!snapshot.open())
                return "不能建立暫存檔: " + snapshot.errorString();
            snapshot.close();
            QString error;
            if (!SnapshotDatabase(database, snapshot.fileName(), &error))
                return error;
            const ArchiveMember member{snapshot.fileName(), QFileInfo(database).fileName()};
            if (!writer.backup({member}, fileName))
                return writer.errorText();
            return QString();
        });
    } catch (const velmoError& e) {
        return e.message();
    }
}

RestoreOutcome BackupStore::restore(const QString& archiveName,
                                    const std::function<void(const QString&, int)>& progress) {
    const QString database = databaseFile();
    QTemporaryFile unpacked(HiddenNameBeside(database, "restore"));
    if (!unpacked.open())
        return {RestoreOutcome::Refused, "不能建立暫存檔: " + unpacked.errorString()};
    unpacked.close();
    ArchiveReader reader;
    reader.onProgress = progress;
    if (!reader.extract(archiveName, QFileInfo(database).fileName(), unpacked.fileName()))
        return {RestoreOutcome::Refused, reader.errorText()};
    QString why;
    if (!IsRestorableDatabase(unpacked.fileName(), &why))
        return {RestoreOutcome::Refused, why};
    QFile::setPermissions(unpacked.fileName(), QFile::permissions(database));
    // No transaction of the program may be open while the file is
    // replaced: whatever is still open is given up with the connection.
    db_.close();
    if (!ReplaceDatabaseFile(unpacked.fileName(), database, &why))
        return {RestoreOutcome::NotReplaced, why};
    unpacked.setAutoRemove(false);
    return {RestoreOutcome::Restored, QString()};
}

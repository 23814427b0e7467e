#include "Backupstore.h"

#include "Auditstore.h"
#include "Settingsstore.h"
#include "Staffsession.h"
#include "Trail.h"
#include "Workfile.h"

#include "Archivereader.h"
#include "Archivewriter.h"
#include "Databasefile.h"
#include "Databaseimage.h"
#include "Datetime.h"
#include "Messagedetails.h"
#include "Serverconnection.h"
#include "Storeerror.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// The bytes one unpacked database may take in folder: a restore needs the
// unpacked copy and the new database side by side, and leaves a margin.
// Negative when the free space cannot be read.
qint64 RestoreRoom(const QString& folder) {
    const qint64 free = FreeDiskSpace(folder);
    if (free < 0)
        return -1;
    return std::max<qint64>(0, (free - 1024 * 1024) / 2);
}

QString Megabytes(qint64 bytes) {
    return QString::number(std::max<qint64>(bytes, 0) / (1024.0 * 1024.0), 'f', 1) + " MB";
}

// Why the reader could not unpack the database, for the user.
QString UnpackFault(const ArchiveReader& reader, const QString& member) {
    switch (reader.fault()) {
    case ArchiveReader::Fault::NoMember:
        return "備份檔內沒有資料庫檔案 " + member + ".";
    case ArchiveReader::Fault::TooLarge:
        return "備份檔內的資料庫解壓後有 " + Megabytes(reader.memberSize()) +
               ", 資料庫所在的磁碟沒有足夠空間 (修復需要兩倍大小).";
    case ArchiveReader::Fault::Refused:
        return reader.errorText();
    case ArchiveReader::Fault::CannotWrite:
        return WithDetails("資料庫所在的資料夾不能寫入. 請檢查資料夾的權限和磁碟空間.",
                           reader.errorText());
    default:
        return WithDetails("備份檔已損壞或不完整, 不能修復. 請選擇另一個備份檔.",
                           reader.errorText());
    }
}

// Why the archive could not be written, for the user.
QString ArchiveFault(const ArchiveWriter& writer, const QString& fileName) {
    if (writer.errorText().startsWith("stopped at disk"))
        return "備份已停止, 備份檔沒有寫完.";
    return WithDetails("不能寫入備份檔 " + fileName +
                           ". 請檢查備份的磁碟是否有足夠空間, 資料夾是否可以寫入.",
                       writer.errorText());
}

// Files an interrupted backup or restore leaves: the work files beside the
// database (with their journals and the super-journal of the copy into the
// new database) and the temporary files of an archive
// beside its target (".Tavelin0.vbf.XXXXXX", ".Tavelin.002.XXXXXX").
QRegularExpression WorkFilePattern(const QString& databaseFileName) {
    return QRegularExpression(
        "^\\." + QRegularExpression::escape(databaseFileName) +
        "\\.(snapshot|restore|fresh)\\.[A-Za-z0-9]{6}(-journal|-wal|-shm|-mj[0-9A-Fa-f]+)?$");
}
const QRegularExpression ArchiveTemporaryPattern("^\\..+\\.(vbf|[0-9]{3})\\.[A-Za-z0-9]{6}$");

QStringList RemoveMatching(const QString& folder, const QList<QRegularExpression>& patterns) {
    QStringList removed;
    if (!IsFolder(folder))
        return removed;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Only the program's own regular files, never what a link points at.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        for (const QRegularExpression& pattern : patterns) {
            if (pattern.match(entry.fileName()).hasMatch() &&
                QFile::remove(entry.absoluteFilePath())) {
                removed << entry.absoluteFilePath();
                break;
            }
        }
    }
    return removed;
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
        // On a server the first desk of the day makes the backup: the
        // others wait here until it has taken the day, then find it taken.
        db_.holdSubject("daily backup");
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
QStringList BackupStore::automaticArchives(const BackupRecord& stored,
                                           const QString& nameEnding) const {
    const BackupRecord record = DeskBackupFolders(db_, stored);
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
    const QString fault = writeArchiveOnly(writer, fileName);
    if (fault.isEmpty())
        AuditStore(db_).note(AuditAct::Backup, fileName);
    return fault;
}

QString BackupStore::writeArchiveOnly(ArchiveWriter& writer, const QString& fileName) {
    const QString database = databaseFile();
    if (db_.onServer())
        return writeServerArchive(writer, fileName);
    if (!db_.isOpen() || SameFile(fileName, database))
        return "備份檔不能取代資料庫檔案.";
    try {
        return Write(db_, [&]() -> QString {
            db_.touchFile();
            const QString memberName = QFileInfo(database).fileName();
            // Under the write lock the file itself is one committed state
            // and is archived as it is, read through the connection; only
            // where committed changes may wait outside the file (WAL) is a
            // snapshot taken beside it first.
            if (const auto live = db_.engine().liveFileMember(memberName)) {
                if (!writer.backup({*live}, fileName))
                    return ArchiveFault(writer, fileName);
                return QString();
            }
            const WorkFile snapshot(database, "snapshot");
            if (!snapshot.made())
                return WithDetails(
                    "不能在資料庫所在的資料夾建立暫存檔. 請檢查資料夾的權限和磁碟空間.",
                    snapshot.error());
            QString error;
            if (!SnapshotDatabase(database, snapshot.name(), &error))
                return error;
            const ArchiveMember member{snapshot.name(), memberName};
            if (!writer.backup({member}, fileName))
                return ArchiveFault(writer, fileName);
            return QString();
        });
    } catch (const velmoError& e) {
        return e.message();
    }
}

QString BackupStore::archiveSnapshot(ArchiveWriter& writer, const ArchiveMember& snapshot,
                                     const QString& fileName) {
    if (!writer.backup({snapshot}, fileName))
        return ArchiveFault(writer, fileName);
    return QString();
}

void BackupStore::noteArchive(const QString& fileName) {
    AuditStore(db_).note(AuditAct::Backup, fileName);
}

// The records of the server, read as of one moment into a database file
// beside where the desk's file would be, archived under that file's name,
// so that the archive restores onto a file or a server alike.
QString BackupStore::writeServerArchive(ArchiveWriter& writer, const QString& fileName) {
    const QString database = databaseFile();
    const WorkFile snapshot(database, "snapshot");
    if (!snapshot.made())
        return WithDetails("不能在資料庫所在的資料夾建立暫存檔. 請檢查資料夾的權限和磁碟空間.",
                           snapshot.error());
    QString error;
    if (!db_.engine().copyRecordsToFile(snapshot.name(), &error))
        return error;
    if (!writer.backup({{snapshot.name(), QFileInfo(database).fileName()}}, fileName))
        return ArchiveFault(writer, fileName);
    return QString();
}

RestoreOutcome BackupStore::restore(const QString& archiveName,
                                    const std::function<void(const QString&, int)>& progress) {
    StaffSession::Require(Act::RestoreBackup);
    const QString database = databaseFile();
    const QString member = QFileInfo(database).fileName();
    WorkFile unpacked(database, "restore");
    WorkFile fresh(database, "fresh");
    if (!unpacked.made() || !fresh.made())
        return {RestoreOutcome::Refused,
                WithDetails("資料庫所在的資料夾不能寫入. 請檢查資料夾的權限和磁碟空間.",
                            unpacked.error()),
                {}};
    ArchiveReader reader;
    DatabaseImageCheck image;
    reader.onProgress = progress;
    reader.room = RestoreRoom(db_.databaseFolder);
    reader.check = &image;
    if (!reader.extract(archiveName, member, unpacked.name()))
        return {RestoreOutcome::Refused, UnpackFault(reader, member), {}};
    QString why;
    QStringList leftOut;
    if (!IsRestorableDatabase(unpacked.name(), &why) ||
        !RebuildFromCandidate(unpacked.name(), fresh.name(), &why, &leftOut))
        return {RestoreOutcome::Refused, why, {}};
    if (db_.onServer())
        return restoreOntoServer(fresh.name(), leftOut);
    QString notice;
    try {
        EnterClosedFileTrail(fresh.name(), AuditAct::Restore.toStdString(),
                             archiveName.toStdString());
        if (SuspendAccountsWithoutPasswords(fresh.name(), AuditAct::Accounts.toStdString(),
                                            "暫停職員帳戶: 備份不包括密碼"))
            notice = SuspendedAccountsText;
    } catch (const std::exception& e) {
        return {RestoreOutcome::Refused, WithDetails("還原不能記入審計紀錄.", e.what()), {}};
    }
    QFile::setPermissions(fresh.name(), QFile::permissions(database));
    // No transaction of the program may be open while the file is
    // replaced: whatever is still open is given up with the connection.
    db_.close();
    if (!ReplaceDatabaseFile(fresh.name(), database, &why))
        return {RestoreOutcome::NotReplaced, why, {}};
    fresh.keep();
    return {RestoreOutcome::Restored, notice, leftOut};
}

// The checked records replace the server's in one transaction; the desk
// stays connected. A refusal of the server leaves its records as they were.
RestoreOutcome BackupStore::restoreOntoServer(const QString& checkedFile,
                                              const QStringList& leftOut) {
    try {
        db_.engine().takeRecordsFrom(checkedFile);
        AuditStore(db_).note(AuditAct::Restore, "還原備份");
        // As after a restore onto a file, the desk opens the records anew.
        db_.close();
    } catch (const ServerFault& e) {
        return {RestoreOutcome::Refused, ServerFaultMessage(e), {}};
    }
    return {RestoreOutcome::Restored, QString(), leftOut};
}

QStringList BackupStore::removeLeftovers() {
    const QRegularExpression workFiles = WorkFilePattern(QFileInfo(databaseFile()).fileName());
    QStringList removed = RemoveMatching(db_.databaseFolder, {workFiles, ArchiveTemporaryPattern});
    const BackupRecord settings =
        DeskBackupFolders(db_, Read(db_, [&] {
                              velmoCursor<BackupRecord> c(db_);
                              return c.select("ORDER BY oid") > 0 ? c.get() : BackupRecord{};
                          }));
    for (const QString& folder : {settings.path.trimmed(), settings.path2.trimmed()})
        if (!folder.isEmpty() && !SameFile(folder, db_.databaseFolder))
            removed << RemoveMatching(folder, {ArchiveTemporaryPattern});
    // A journal a kill left before any page was saved in it: SQLite has
    // rolled back every journal that held one when the database opened,
    // and while the write lock keeps every writer out, no journal is in use.
    Write(db_, [&] {
        const QFileInfo journal(databaseFile() + "-journal");
        if (journal.isFile() && !journal.isSymLink() && QFile::remove(journal.filePath()))
            removed << journal.filePath();
    });
    return removed;
}

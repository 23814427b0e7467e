#include "Settingsstore.h"

#include "Datetime.h"
#include "Feesstore.h"
#include "Fpsidentifier.h"
#include "Staffsession.h"
#include "Velmocursor.h"
#include "Velmodatabase.h"
#include "Velmoerror.h"
#include "Velmostatement.h"
#include "Writetransaction.h"

#include <QSettings>

SettingsStore::SettingsStore(velmoDatabase& db) : db_(db) {}

BackupRecord SettingsStore::defaultBackupSettings() const {
    BackupRecord record;
    record.lastBackupDate = TodayMidnight();
    record.everytime = false;
    record.everyday = true;
    record.everyhour = false;
    record.hour = 1;
    record.totalBackup = db_.databaseFolder.endsWith("db") ? 3 : 7;
    record.lastBackup = 0;
    record.backupPath = false;
    record.backupPath2 = false;
    record.isEveryTime = false;
    return record;
}

namespace {

// The desk's own backup folders, under the server and database they serve.
QString DeskFoldersGroup(velmoDatabase& db) {
    return "backupFolders/" + QString(db.serverName()).replace('/', '_').replace(':', '_');
}

void SaveDeskFolders(velmoDatabase& db, const BackupRecord& record) {
    QSettings desk(QSettings::IniFormat, QSettings::UserScope, "velmo", "desk");
    desk.beginGroup(DeskFoldersGroup(db));
    desk.setValue("path", record.path);
    desk.setValue("path2", record.path2);
    desk.setValue("backupPath", record.backupPath);
    desk.setValue("backupPath2", record.backupPath2);
    desk.endGroup();
    desk.sync();
}

} // namespace

BackupRecord DeskBackupFolders(velmoDatabase& db, BackupRecord record) {
    if (!db.onServer())
        return record;
    QSettings desk(QSettings::IniFormat, QSettings::UserScope, "velmo", "desk");
    desk.beginGroup(DeskFoldersGroup(db));
    record.path = desk.value("path").toString();
    record.path2 = desk.value("path2").toString();
    record.backupPath = desk.value("backupPath", false).toBool();
    record.backupPath2 = desk.value("backupPath2", false).toBool();
    return record;
}

BackupRecord SettingsStore::backupSettings() {
    return DeskBackupFolders(db_, Write(db_, [&] {
                                 velmoCursor<BackupRecord> settings(db_);
                                 if (settings.select("ORDER BY oid") > 0)
                                     return settings.get();
                                 const BackupRecord defaults = defaultBackupSettings();
                                 db_.insert(defaults);
                                 return defaults;
                             }));
}

void SettingsStore::saveBackupSettings(const BackupRecord& record) {
    Write(db_, [&] {
        velmoCursor<BackupRecord> settings(db_);
        BackupRecord stored = record;
        if (db_.onServer() && settings.select("ORDER BY oid") > 0) {
            // The shared row keeps its folders; this desk's go with the desk.
            stored.path = settings->path;
            stored.path2 = settings->path2;
            stored.backupPath = settings->backupPath;
            stored.backupPath2 = settings->backupPath2;
        }
        if (settings.select("ORDER BY oid") > 0) {
            settings.get() = stored;
            settings.update();
        } else {
            db_.insert(stored);
        }
    });
    if (db_.onServer())
        SaveDeskFolders(db_, record);
}

QString SettingsStore::centreName() {
    return Read(db_, [&] {
        return db_.scalar("SELECT value FROM Setting WHERE name = 'centreName'").toString();
    });
}

bool SettingsStore::hasCentreName() {
    return Read(db_, [&] {
        return db_.scalar("SELECT count(*) FROM Setting WHERE name = 'centreName'").toLongLong() >
               0;
    });
}

namespace {

// One setting stored or replaced; the caller holds the write guard.
void StoreSetting(velmoDatabase& db, const QString& name, const QString& value) {
    db.execute("INSERT INTO Setting(name, value) VALUES(?, ?) "
               "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
               {name, value});
}

// The names the centre's details are kept under in Setting; the logo is
// kept as Base64 text.
const char* const AddressSetting = "centreAddress";
const char* const TelephoneSetting = "centreTelephone";
const char* const EmailSetting = "centreEmail";
const char* const LogoSetting = "centreLogo";
const char* const FpsSetting = "centreFpsIdentifier";
const char* const BankSetting = "centreBank";

} // namespace

void SettingsStore::saveCentreName(const QString& name) {
    Write(db_, [&] { StoreSetting(db_, "centreName", name); });
}

QString SettingsStore::claimCentreName(const QString& name) {
    return Write(db_, [&] {
        // A blank name left by an older version counts as none.
        db_.execute("INSERT INTO Setting(name, value) VALUES('centreName', ?) "
                    "ON CONFLICT(name) DO UPDATE SET value = excluded.value "
                    "WHERE coalesce(trim(Setting.value), '') = ''",
                    {name});
        return db_.scalar("SELECT value FROM Setting WHERE name = 'centreName'").toString();
    });
}

CentreDetails SettingsStore::centreDetails() {
    return Read(db_, [&] {
        QHash<QString, QString> kept;
        velmoStatement rows =
            db_.query("SELECT name, value FROM Setting WHERE name LIKE 'centre%'");
        while (rows.executeStep())
            kept.insert(columnText(rows, 0), columnText(rows, 1));
        CentreDetails details;
        details.name = kept.value("centreName");
        details.address = kept.value(AddressSetting);
        details.telephone = kept.value(TelephoneSetting);
        details.email = kept.value(EmailSetting);
        details.logoPng = QByteArray::fromBase64(kept.value(LogoSetting).toLatin1());
        details.fpsIdentifier = kept.value(FpsSetting);
        details.bank = kept.value(BankSetting);
        return details;
    });
}

void SettingsStore::saveCentreDetails(const CentreDetails& details) {
    StaffSession::Require(Act::ChangeCentreDetails);
    // Parents pay to the identifier as printed: a wrong one is refused
    // before anything is written.
    const QString fpsFault = FpsIdentifierFault(details.fpsIdentifier);
    if (!fpsFault.isEmpty())
        throw velmoError(fpsFault);
    Write(db_, [&] {
        StoreSetting(db_, "centreName", details.name);
        StoreSetting(db_, AddressSetting, details.address);
        StoreSetting(db_, TelephoneSetting, details.telephone);
        StoreSetting(db_, EmailSetting, details.email);
        StoreSetting(db_, LogoSetting, QString::fromLatin1(details.logoPng.toBase64()));
        StoreSetting(db_, FpsSetting, details.fpsIdentifier);
        StoreSetting(db_, BankSetting, details.bank);
    });
}

void SettingsStore::saveCentreSettings(const std::optional<CentreDetails>& details,
                                       const std::optional<ChargingRules>& rules) {
    Write(db_, [&] {
        if (details)
            saveCentreDetails(*details);
        if (rules)
            FeesStore(db_).setChargingRules(*rules);
    });
}

// ---- page setup --------------------------------------------------------

namespace {

bool SamePageSetup(const PrintPreviewSetup& a, const PrintPreviewSetup& b) {
    return a.pageSize == b.pageSize && a.pageHeight == b.pageHeight && a.pageWidth == b.pageWidth;
}

} // namespace

bool SettingsStore::keepsPageSetup() const {
    return db_.isOpen();
}

std::optional<PrintPreviewSetup> SettingsStore::pageSetup() const {
    if (!keepsPageSetup())
        return std::nullopt;
    return Read(db_, [&]() -> std::optional<PrintPreviewSetup> {
        velmoCursor<PrintPreviewSetup> setup(db_);
        if (setup.select("ORDER BY oid") == 0)
            return std::nullopt;
        return setup.get();
    });
}

void SettingsStore::savePageSetup(const PrintPreviewSetup& setup) {
    if (!keepsPageSetup())
        return;
    const std::optional<PrintPreviewSetup> kept = pageSetup();
    if (kept && SamePageSetup(*kept, setup))
        return;
    Write(db_, [&] {
        db_.execute("DELETE FROM PrintPreviewSetup");
        db_.insert(setup);
    });
}

QString CentreName(velmoDatabase& db) {
    return SettingsStore(db).centreName();
}

CentreDetails Centre(velmoDatabase& db) {
    return SettingsStore(db).centreDetails();
}

// The settings kept in the database: the automatic-backup settings (the
// one BackupRecord), the centre's details (its name among them) and the
// page setup of the print preview. Every read and change runs in its own transaction guard.
#pragma once

#include "Feesmoney.h"
#include "Records.h"

#include <QString>
#include <optional>

class velmoDatabase;
velmoDatabase& Database();

// The centre as receipts, statements, pay sheets and mails present it.
// Every field but the name may be empty.
struct CentreDetails {
    QString name;
    QString address;
    QString telephone;
    QString email;
    // The logo as the bytes of a PNG image; empty for none.
    QByteArray logoPng;
    // Where parents pay by FPS (轉數快): an FPS ID, a mobile number or an
    // e-mail address, as the centre's bank registered it.
    QString fpsIdentifier;
    // The bank that holds the FPS account, as printed beside the code.
    QString bank;

    bool operator==(const CentreDetails&) const = default;
};

class SettingsStore {
public:
    explicit SettingsStore(velmoDatabase& db = Database());

    // --- Automatic-backup settings ---

    // The settings a new database starts with: the first daily backup on
    // the next calendar day, 3 archives of each kind kept when the
    // database folder ends with "db", 7 otherwise.
    BackupRecord defaultBackupSettings() const;
    // The stored settings; when there are none yet, the defaults are
    // stored and returned.
    BackupRecord backupSettings();
    // Replaces the stored settings (stores them when there are none). On a
    // server the two backup folders and their ticks are the desk's own
    // (DeskBackupFolders): kept with the desk, never shown to another.
    void saveBackupSettings(const BackupRecord& settings);

    // --- Centre name ---

    // The stored name; empty when none is stored.
    QString centreName();
    // True once a name has been stored (even an empty one).
    bool hasCentreName();
    void saveCentreName(const QString& name);
    // The first name of a centre without one: stored unless another desk
    // gave a name first (the database's own rule decides, not a check
    // before the write). Returns the name stored now, the given or the
    // other desk's.
    QString claimCentreName(const QString& name);

    // --- Centre details ---

    // The stored details; empty fields for those never stored.
    CentreDetails centreDetails();
    // Stores every field in one transaction, the name included. Kept to
    // the owner when staff accounts are on; a wrong FPS identifier is
    // refused (velmoError naming the fault) and nothing is stored.
    void saveCentreDetails(const CentreDetails& details);
    // What the centre's settings window changes, stored in one
    // transaction: the details and the charging rules, each only when
    // given. Each part is the owner's act it is on its own (Permissions.h).
    void saveCentreSettings(const std::optional<CentreDetails>& details,
                            const std::optional<ChargingRules>& rules);

    // --- Page setup of the print preview ---
    // The paper the print window remembers across runs, kept as the one
    // PrintPreviewSetup record.

    // False when no database is open: the page setup is then neither read
    // nor kept.
    bool keepsPageSetup() const;
    // The page setup kept; none when the database is not open or keeps none.
    std::optional<PrintPreviewSetup> pageSetup() const;
    // Keeps `setup` as the one page setup record, whole or not at all.
    // Nothing is written when the database is not open or already keeps
    // this setup, so a print window closed unchanged leaves the file alone.
    void savePageSetup(const PrintPreviewSetup& setup);

private:
    velmoDatabase& db_;
};

// The centre name of db, for the headings of printouts.
QString CentreName(velmoDatabase& db = Database());

// The backup settings with this desk's own folders: on a server they are
// kept in the desk's settings (the user's configuration folder, per
// server), since one desk's folder may not exist on another; on a file the
// stored ones.
BackupRecord DeskBackupFolders(velmoDatabase& db, BackupRecord record);
// The centre's details of db, for receipts, statements and mails.
CentreDetails Centre(velmoDatabase& db = Database());

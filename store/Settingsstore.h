// Settings the program keeps in the database, one section a setting.
#pragma once

#include "Records.h"

#include <optional>

class velmoDatabase;
velmoDatabase& Database();

class SettingsStore {
public:
    explicit SettingsStore(velmoDatabase& db = Database());

    // ---- page setup ----------------------------------------------------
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

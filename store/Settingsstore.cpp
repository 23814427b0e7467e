#include "Settingsstore.h"

#include "Velmocursor.h"
#include "Writetransaction.h"

SettingsStore::SettingsStore(velmoDatabase& db) : db_(db) {}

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

#include "Owneroverride.h"

#include "Messageboxes.h"
#include "Modalseam.h"
#include "Staffsession.h"
#include "Staffstore.h"
#include "Storecall.h"
#include "Toverrideform.h"

#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace {

// Asks until an owner's name and password are accepted; the owner, or
// nothing when the window was cancelled.
std::optional<Staff> askOwner(QWidget* parent, const std::vector<Act>& acts, QString& password) {
    TOverrideForm form(parent, acts);
    while (ShowModal(&form) == QDialog::Accepted) {
        LogInResult checked;
        const QString login = form.login->text().trimmed();
        if (!StoreCall(parent,
                       [&] { checked = StaffStore().checkOwner(login, form.password->text()); }))
            continue;
        if (checked.ok()) {
            password = form.password->text();
            return checked.member.record;
        }
        InfoBox(checked.refusal, parent);
        form.askPasswordAgain();
    }
    return std::nullopt;
}

} // namespace

bool WithOwnerOverride(QWidget* parent, Act act, const std::function<void()>& work) {
    return WithOwnerOverride(parent, std::vector<Act>{act}, work);
}

bool WithOwnerOverride(QWidget* parent, const std::vector<Act>& acts,
                       const std::function<void()>& work) {
    if (std::all_of(acts.begin(), acts.end(), [](Act act) { return StaffSession::May(act); })) {
        work();
        return true;
    }
    QString password;
    const std::optional<Staff> owner = askOwner(parent, acts, password);
    if (!owner)
        return false;
    return StoreCall(parent, [&] {
        OverrideScope allowed(*owner, password, acts);
        work();
    });
}

// The session of this desk: whether accounts are on, who is logged in,
// what they may do, and the owner's override for one act. The store's
// subjects call Require() before an act kept to the owner, so that no
// window can do it by leaving its own check out.
#pragma once

#include "Permissions.h"
#include "Records.h"

#include <QString>

#include <optional>

class velmoDatabase;
velmoDatabase& Database();

namespace StaffSession {

// Reads whether accounts are on from the open records; called after the
// database opens (and again after a restore).
void Begin(velmoDatabase& db = Database());
bool AccountsOn();
// The member logged in; none with accounts off or before the log-in.
std::optional<Staff> Member();
void SetMember(const Staff& member);
// Ends the log-in (log-out); the desk then waits for the next log-in.
void EndMember();
// Whether the desk may do the act now: accounts off, a member whose kind
// may, or an owner's override for this act.
bool May(Act act);
// Refuses with a velmoError naming the act when the desk may not.
void Require(Act act);
// "這項工作 (作廢收據) 要由東主授權."
QString NotAllowedText(Act act);
// The same for acts done together: "這項工作 (更改補習社資料、更改收費規則) ...".
QString NotAllowedText(const std::vector<Act>& acts);

} // namespace StaffSession

// An owner's override for one act, or for the acts one change does
// together (asked once): while it lives, they are allowed and the trail
// names the owner beside the member. The owner's
// name and password were checked by StaffStore::checkOwner; the override
// itself enters the trail.
class OverrideScope {
public:
    OverrideScope(const Staff& owner, const QString& password, Act act,
                  velmoDatabase& db = Database());
    OverrideScope(const Staff& owner, const QString& password, const std::vector<Act>& acts,
                  velmoDatabase& db = Database());
    ~OverrideScope();
    OverrideScope(const OverrideScope&) = delete;
    OverrideScope& operator=(const OverrideScope&) = delete;

private:
    void release() noexcept;

    velmoDatabase& db_;
};

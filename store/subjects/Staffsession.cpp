#include "Staffsession.h"

#include "Actor.h"
#include "Auditstore.h"
#include "Velmodatabase.h"
#include "Velmoerror.h"

#include <algorithm>

namespace {

struct SessionState {
    std::optional<Staff> member;
    std::vector<Act> overridden; // the acts an owner allows now
};

SessionState& state() {
    static SessionState s;
    return s;
}

} // namespace

namespace StaffSession {

void Begin(velmoDatabase& db) {
    state().overridden.clear();
    SetActingOverride(QString());
    if (!db.staffAccountsOn())
        EndMember();
}

bool AccountsOn() {
    return Database().isOpen() && Database().staffAccountsOn();
}

std::optional<Staff> Member() {
    return state().member;
}

void SetMember(const Staff& member) {
    state().member = member;
    SetActingMember(member.login, member.name);
}

void EndMember() {
    state().member.reset();
    SetActingMember(QString(), QString());
}

bool May(Act act) {
    if (!AccountsOn())
        return true;
    const std::vector<Act>& allowed = state().overridden;
    if (std::find(allowed.begin(), allowed.end(), act) != allowed.end())
        return true;
    const auto& member = state().member;
    return member && KindMay(static_cast<StaffKind>(member->kind), act);
}

void Require(Act act) {
    if (!May(act))
        throw velmoError(NotAllowedText(act));
}

QString NotAllowedText(Act act) {
    return NotAllowedText(std::vector<Act>{act});
}

QString NotAllowedText(const std::vector<Act>& acts) {
    return QString("這項工作 (%1) 要由東主授權.").arg(ActNames(acts));
}

} // namespace StaffSession

OverrideScope::OverrideScope(const Staff& owner, const QString& password, Act act,
                             velmoDatabase& db)
    : OverrideScope(owner, password, std::vector<Act>{act}, db) {}

OverrideScope::OverrideScope(const Staff& owner, const QString& password,
                             const std::vector<Act>& acts, velmoDatabase& db)
    : db_(db) {
    const QString refusal = db.engine().actAs(owner.login, password);
    if (!refusal.isEmpty())
        throw velmoError(refusal);
    state().overridden = acts;
    SetActingOverride(owner.login);
    try {
        AuditStore(db).note(AuditAct::Override, ActNames(acts));
    } catch (...) {
        release();
        throw;
    }
}

OverrideScope::~OverrideScope() {
    release();
}

void OverrideScope::release() noexcept {
    state().overridden.clear();
    SetActingOverride(QString());
    if (db_.isOpen())
        try {
            db_.engine().actAsSelf();
        } catch (...) {
        }
}

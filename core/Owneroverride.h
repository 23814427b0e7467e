// The owner's override for an act a clerk may not do alone, usable from
// every window: the window wraps its call into the store, and the work
// runs at once when this desk may do the act (accounts off, or an owner
// logged in). Otherwise the override window ("東主授權") names the act and
// asks an owner's login name and password; once StaffStore::checkOwner
// accepts them, the work runs inside an OverrideScope, so that the trail
// names the owner beside the member. A refusal (wrong password, not an
// owner, the wait after five wrong tries) is shown and the window asks
// again; cancelling it does nothing.
#pragma once

#include "Permissions.h"

#include <functional>
#include <vector>

class QWidget;

// True when the work ran.
bool WithOwnerOverride(QWidget* parent, Act act, const std::function<void()>& work);
// The same for a change that is several acts at once: the owner is asked
// once, naming them all, when the desk may not do every one of them.
bool WithOwnerOverride(QWidget* parent, const std::vector<Act>& acts,
                       const std::function<void()>& work);

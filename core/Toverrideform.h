// The owner's override ("東主授權"): a clerk met an act kept to the owner,
// and an owner gives their login name and password on the spot. The form
// names the act and only collects the two texts; WithOwnerOverride
// (Owneroverride.h) checks them and does the work.
#pragma once

#include "Permissions.h"
#include "Tlogindialog.h"

class QLabel;

class TOverrideForm : public TLogInDialog {
    Q_OBJECT
public:
    TOverrideForm(QWidget* owner, Act act);
    // For a change that is several acts at once, all named.
    TOverrideForm(QWidget* owner, const std::vector<Act>& acts);

    QLabel* actText;
};

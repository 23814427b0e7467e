#include "Tcentrenameform.h"

#include "Modalseam.h"
#include "Settingsstore.h"
#include "Storecall.h"
#include "Windowactions.h"

#include <QLabel>
#include <QLineEdit>

TCentreNameForm::TCentreNameForm(QWidget* owner, const QString& current) : QDialog(owner) {
    setObjectName("TCentreNameForm");
    setWindowTitle("補習社名稱");
    setFixedSize(480, 150);
    auto* label = new QLabel("請輸入補習社名稱:", this);
    label->setGeometry(24, 20, 430, 24);
    centreName = new QLineEdit(current, this);
    centreName->setObjectName("centreName");
    centreName->setGeometry(24, 50, 430, 28);
    auto* ok = MakeAction(this, "okAction", "確定 F4", Qt::Key_F4, [this] { accept(); });
    auto* cancel =
        MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape, [this] { reject(); });
    MakeActionButton(this, "okButton", ok, 214, 96, 110, 33)->setDefault(true);
    MakeActionButton(this, "cancelButton", cancel, 344, 96, 110, 33);
}

QString TCentreNameForm::name() const {
    return centreName->text();
}

bool AskCentreName(QWidget* owner) {
    QString current;
    if (!StoreCall(owner, [&] { current = SettingsStore().centreName(); }))
        return false;
    TCentreNameForm form(owner, current);
    // A name that cannot be stored is asked again with what was typed.
    while (ShowModal(&form) == QDialog::Accepted) {
        if (StoreCall(owner, [&] { SettingsStore().saveCentreName(form.name()); }))
            return true;
    }
    return false;
}

#include "Toverrideform.h"

#include "Staffsession.h"
#include "Windowplacement.h"

#include <QLabel>

TOverrideForm::TOverrideForm(QWidget* owner, Act act)
    : TOverrideForm(owner, std::vector<Act>{act}) {}

TOverrideForm::TOverrideForm(QWidget* owner, const std::vector<Act>& acts) : TLogInDialog(owner) {
    setObjectName("TOverrideForm");
    setWindowTitle("東主授權");
    setFixedSize(480, 230);

    actText = new QLabel(StaffSession::NotAllowedText(acts) + "\n請東主輸入登入名稱及密碼.", this);
    actText->setObjectName("actText");
    actText->setGeometry(24, 16, 432, 52);
    actText->setWordWrap(true);
    QFont bold = actText->font();
    bold.setBold(true);
    actText->setFont(bold);

    placeLogInRows("東主登入名稱:", 24, 84, 120, 200);
    placeCommands("確定 F4", 230, 176);
    CentreOnScreen(this);
}

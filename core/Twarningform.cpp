#include "Twarningform.h"

#include "Platformseams.h"
#include "Tyesnoform.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QLabel>

TWarningForm::TWarningForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TWarningForm");
    setWindowTitle("警告信息");
    setFixedSize(653, 485);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::red);
    setPalette(p);

    msg = new QLabel(this);
    msg->setObjectName("msg");
    msg->setGeometry(16, 24, 609, 305);
    msg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    msg->setWordWrap(true);
    msg->setAutoFillBackground(true);
    QPalette mp = msg->palette();
    mp.setColor(QPalette::Window, Qt::yellow);
    mp.setColor(QPalette::WindowText, Qt::black);
    msg->setPalette(mp);
    QFont f = msg->font();
    f.setPixelSize(24);
    f.setBold(true);
    msg->setFont(f);

    YesAction = MakeAction(this, "YesAction", "是, 確定 F4", Qt::Key_F4, [this] { done(mrYes); });
    noAction =
        MakeAction(this, "noAction", "不是, 取消 Esc", Qt::Key_Escape, [this] { done(mrNo); });
    YesButton = MakeActionButton(this, "YesButton", YesAction, 197, 355, 200, 50);
    NoButton = MakeActionButton(this, "NoButton", noAction, 421, 355, 200, 50);
    YesButton->setAutoDefault(true);
    NoButton->setAutoDefault(true);
    YesButton->setVisible(false); // shown by WarningBox
    setTabOrder(YesButton, NoButton);
    CentreOnScreen(this);
}

void TWarningForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Beep();
}

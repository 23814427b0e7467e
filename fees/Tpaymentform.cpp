#include "Tpaymentform.h"

#include "Datetime.h"
#include "Reportgrid.h"
#include "Windowactions.h"
#include "Windowplacement.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* caption(QWidget* form, const QString& text, int top) {
    auto* label = new QLabel(text, form);
    label->setGeometry(20, top, 96, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TPaymentForm::TPaymentForm(QWidget* owner, const FeeStudent& student)
    : QDialog(owner), student_(student.ref) {
    setObjectName("TPaymentForm");
    setWindowTitle("收款");
    setFixedSize(480, 300);

    caption(this, "學生:", 20);
    studentLabel = new QLabel(student.text(), this);
    studentLabel->setObjectName("studentLabel");
    studentLabel->setGeometry(124, 20, 320, 24);

    caption(this, "日期:", 60);
    payDate = MakeDatePicker(this, "payDate");
    payDate->setGeometry(124, 60, 160, 24);
    payDate->setDateTime(ToCalendarDateTime(TodayMidnight()));

    caption(this, "金額:", 100);
    amount = new QLineEdit(this);
    amount->setObjectName("amount");
    amount->setGeometry(124, 100, 160, 24);

    caption(this, "付款方式:", 140);
    method = new QComboBox(this);
    method->setObjectName("method");
    method->addItems(PaymentMethods());
    method->setGeometry(124, 140, 160, 24);

    caption(this, "備註:", 180);
    remark = new QLineEdit(this);
    remark->setObjectName("remark");
    remark->setGeometry(124, 180, 320, 24);

    saveAction =
        MakeAction(this, "saveAction", "儲存 F4", Qt::Key_F4, [this] { saveActionExecute(); });
    cancelAction = MakeAction(this, "cancelAction", "取消 Esc", Qt::Key_Escape,
                              [this] { cancelActionExecute(); });
    uSave = MakeActionButton(this, "uSave", saveAction, 200, 250, 120, 30);
    uCancel = MakeActionButton(this, "uCancel", cancelAction, 340, 250, 120, 30);

    setTabOrder(payDate, amount);
    setTabOrder(amount, method);
    setTabOrder(method, remark);
    for (QWidget* box : {static_cast<QWidget*>(payDate), static_cast<QWidget*>(amount),
                         static_cast<QWidget*>(method), static_cast<QWidget*>(remark)})
        box->installEventFilter(this);
    amount->setFocus();
    CentreOnScreen(this);
}

PaymentEntry TPaymentForm::entry() const {
    PaymentEntry e;
    e.student = student_;
    e.payDate = ToDbDateTime(QDateTime(payDate->date(), QTime(0, 0)));
    e.amountText = amount->text();
    e.method = method->currentText();
    e.remark = remark->text();
    return e;
}

void TPaymentForm::saveActionExecute() {
    accept();
}

void TPaymentForm::cancelActionExecute() {
    reject();
}

// Enter moves to the next box, as in every record form.
bool TPaymentForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

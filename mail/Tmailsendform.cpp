#include "Tmailsendform.h"

#include "Mailpassword.h"
#include "Messageboxes.h"
#include "Modalseam.h"
#include "Storecall.h"
#include "Tmaillogform.h"
#include "Tmailsetupform.h"
#include "Tmailtemplateform.h"
#include "Windowplacement.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

TMailSendForm::TMailSendForm(QWidget* owner, const QVector<Reference<Student>>& students,
                             OwnAttachments ownAttachments)
    : QDialog(owner), ownAttachments_(std::move(ownAttachments)) {
    setObjectName("TMailSendForm");
    setWindowTitle("傳送電郵");
    templateBox = new QComboBox(this);
    templateBox->setObjectName("templateBox");
    recipientGrid = new QTableWidget(0, 3, this);
    recipientGrid->setObjectName("recipientGrid");
    recipientGrid->setHorizontalHeaderLabels({"編號", "名稱", "電郵"});
    recipientGrid->horizontalHeader()->setStretchLastSection(true);
    recipientGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progress = new QProgressBar(this);
    progress->setObjectName("progress");
    status = new QLabel(this);
    status->setObjectName("status");
    sendButton = new QPushButton("傳送", this);
    sendButton->setObjectName("sendButton");
    cancelButton = new QPushButton("取消", this);
    cancelButton->setObjectName("cancelButton");

    setupButton = new QPushButton("郵件設定", this);
    setupButton->setObjectName("setupButton");
    templateButton = new QPushButton("郵件範本", this);
    templateButton->setObjectName("templateButton");
    logButton = new QPushButton("電郵記錄", this);
    logButton->setObjectName("logButton");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("範本:", this));
    top->addWidget(templateBox, 1);
    top->addWidget(setupButton);
    top->addWidget(templateButton);
    top->addWidget(logButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status, 1);
    bottom->addWidget(sendButton);
    bottom->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(recipientGrid, 1);
    layout->addWidget(progress);
    layout->addLayout(bottom);
    connect(sendButton, &QPushButton::clicked, this, &TMailSendForm::sendButtonClick);
    connect(cancelButton, &QPushButton::clicked, this, &TMailSendForm::cancelButtonClick);
    connect(setupButton, &QPushButton::clicked, this, [this] {
        TMailSetupForm form(this);
        ShowModal(&form);
    });
    connect(templateButton, &QPushButton::clicked, this, [this] {
        TMailTemplateForm form(this);
        ShowModal(&form);
        fillTemplates();
    });
    connect(logButton, &QPushButton::clicked, this, [this] {
        TMailLogForm form(this);
        ShowModal(&form);
    });

    StoreCall(this, [&] { recipients_ = MailStore().recipients(students); });
    fillTemplates();
    fillRecipients();
    resize(640, 480);
    CentreOnScreen(this);
}

void TMailSendForm::fillTemplates() {
    const QString chosen = templateBox->currentText();
    templates_.clear();
    StoreCall(this, [&] { templates_ = MailStore().templates(); });
    templateBox->clear();
    for (const MailTemplateRow& t : templates_)
        templateBox->addItem(t.record.name);
    const int keep = templateBox->findText(chosen);
    templateBox->setCurrentIndex(keep >= 0 ? keep : 0);
}

void TMailSendForm::fillRecipients() {
    recipientGrid->setRowCount(int(recipients_.size()));
    int withAddress = 0;
    for (int i = 0; i < recipients_.size(); ++i) {
        const MailRecipient& r = recipients_[i];
        recipientGrid->setItem(i, 0, new QTableWidgetItem(QString::number(r.id)));
        recipientGrid->setItem(i, 1, new QTableWidgetItem(r.name));
        recipientGrid->setItem(
            i, 2, new QTableWidgetItem(r.address.isEmpty() ? "(沒有電郵)" : r.address));
        withAddress += r.address.isEmpty() ? 0 : 1;
    }
    progress->setRange(0, qMax(1, withAddress));
    progress->setValue(0);
    status->setText(QString("%1 位學生, %2 位有電郵.").arg(recipients_.size()).arg(withAddress));
}

bool TMailSendForm::progressed(int done, int total, const QString& name) {
    progress->setMaximum(qMax(1, total));
    progress->setValue(done);
    status->setText(done < total ? QString("傳送中 (%1/%2): %3").arg(done + 1).arg(total).arg(name)
                                 : QString("完成."));
    QCoreApplication::processEvents();
    return !cancelled_;
}

// Waits the pause between messages with the window alive, so that
// "取消" is heard during it.
void TMailSendForm::pause(int seconds) {
    QDeadlineTimer until(seconds * 1000);
    while (!until.hasExpired() && !cancelled_) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

void TMailSendForm::sendButtonClick() {
    if (sending_)
        return;
    const int chosen = templateBox->currentIndex();
    if (chosen < 0 || chosen >= templates_.size()) {
        InfoBox("請先在郵件範本建立範本.", this);
        return;
    }
    Mailing mailing;
    if (!StoreCall(this, [&] {
            MailStore store;
            mailing.setup = store.setup();
            mailing.tls = store.tls();
        }))
        return;
    mailing.mail = templates_[chosen].record;
    mailing.recipients = recipients_;
    mailing.ownAttachments = ownAttachments_;
    mailing.password = MailPassword(mailing.setup.username.trimmed(), this);
    MailingHooks hooks;
    hooks.progress = [this](int done, int total, const QString& name) {
        return progressed(done, total, name);
    };
    hooks.pause = [this](int seconds) { pause(seconds); };
    sending_ = true;
    cancelled_ = false;
    sendButton->setEnabled(false);
    MailingResult result;
    StoreCall(this, [&] {
        MailStore store;
        result = SendMailing(mailing, store, hooks);
    });
    sending_ = false;
    sendButton->setEnabled(true);
    InfoBox(summary(result), this);
}

void TMailSendForm::cancelButtonClick() {
    if (sending_)
        cancelled_ = true;
    else
        reject();
}

QString TMailSendForm::summary(const MailingResult& result) {
    QStringList lines;
    if (!result.fatal.isEmpty())
        lines << result.fatal;
    lines << QString("已傳送 %1 封電郵.").arg(result.sent);
    if (result.cancelled)
        lines << "傳送已取消, 其餘的沒有傳送.";
    if (!result.refused.isEmpty()) {
        lines << "以下收件者被郵件伺服器拒絕:";
        for (const MailFailure& f : result.refused)
            lines << QString("  %1 %2 <%3>: %4")
                         .arg(f.recipient.id)
                         .arg(f.recipient.name, f.recipient.address, f.reason);
    }
    if (!result.withoutAddress.isEmpty()) {
        lines << "以下學生沒有電郵地址:";
        for (const MailRecipient& r : result.withoutAddress)
            lines << QString("  %1 %2").arg(r.id).arg(r.name);
    }
    return lines.join('\n');
}

void MailStudents(QWidget* owner, const QVector<Reference<Student>>& students,
                  OwnAttachments ownAttachments) {
    if (students.isEmpty()) {
        InfoBox("沒有資料.", owner);
        return;
    }
    TMailSendForm form(owner, students, std::move(ownAttachments));
    ShowModal(&form);
}

#include "Mailing.h"

#include "Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

bool ReadAttachmentFile(const QString& path, MailAttachment& attachment, QString& reason) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = QString("無法讀取附加檔案「%1」：%2")
                     .arg(path, f.exists() ? "沒有讀取權限" : "檔案不存在");
        return false;
    }
    attachment.fileName = QFileInfo(path).fileName();
    attachment.data = f.readAll();
    return true;
}

SmtpServer ServerOf(const MailSetup& setup, MailTls tls, const QString& password) {
    SmtpServer s;
    s.host = setup.smtpServer.trimmed();
    // The stored port is 16 bits with a sign; ports above 32767 are kept
    // as their bit pattern and read back unsigned.
    s.port = setup.port != 0 ? static_cast<quint16>(setup.port) : 25;
    s.username = setup.username.trimmed();
    s.password = password;
    s.tls = tls;
    return s;
}

namespace {

QString greetingOf(const Mail& mail, const QString& name) {
    if (mail.greetingHead.isEmpty() && mail.greetingTail.isEmpty())
        return QString();
    return mail.greetingHead + name + mail.greetingTail;
}

void logOne(MailStore& store, const MailRecipient& r, const QString& subject, bool sent,
            const QString& reason) {
    store.log({{NowStamp(), r.student, r.name, r.address, subject, sent, reason}});
}

} // namespace

MailingResult SendMailing(const Mailing& mailing, MailStore& store, const MailingHooks& hooks) {
    MailingResult result;
    const MailAddress from = ParseMailAddress(mailing.setup.sender);
    if (from.address.isEmpty() || !from.address.contains('@')) {
        result.fatal = "請先在郵件設定填寫「寄件者:」的電郵地址。";
        return result;
    }
    if (mailing.setup.smtpServer.trimmed().isEmpty()) {
        result.fatal = "請先在郵件設定填寫「SMTP 外寄伺服器」。";
        return result;
    }
    QVector<MailAttachment> common;
    if (!mailing.mail.attachment.trimmed().isEmpty()) {
        MailAttachment a;
        if (!ReadAttachmentFile(mailing.mail.attachment.trimmed(), a, result.fatal))
            return result;
        common << a;
    }
    QVector<MailRecipient> reachable;
    for (const MailRecipient& r : mailing.recipients)
        (r.address.isEmpty() ? result.withoutAddress : reachable) << r;

    SmtpSender sender(ServerOf(mailing.setup, mailing.tls, mailing.password));
    for (int i = 0; i < reachable.size(); ++i) {
        const MailRecipient& r = reachable[i];
        if (hooks.progress && !hooks.progress(i, int(reachable.size()), r.name)) {
            result.cancelled = true;
            break;
        }
        if (i > 0 && mailing.setup.delay > 0) {
            if (hooks.pause)
                hooks.pause(mailing.setup.delay);
            else
                QThread::sleep(mailing.setup.delay);
        }
        OutgoingMail m;
        m.from = from;
        m.to = {r.name, r.address};
        m.subject = mailing.mail.subject;
        m.body = MailBodyWithGreeting(greetingOf(mailing.mail, r.name), mailing.mail.body,
                                      mailing.mail.html);
        m.html = mailing.mail.html;
        m.attachments = common;
        if (mailing.ownAttachments)
            m.attachments += mailing.ownAttachments(r);
        const SendOutcome outcome = sender.send(from.address, r.address, MimeMessage(m));
        if (outcome.fatal) {
            result.fatal = outcome.reason;
            break;
        }
        logOne(store, r, m.subject, outcome.sent, outcome.reason);
        if (outcome.sent)
            ++result.sent;
        else
            result.refused << MailFailure{r, outcome.reason};
    }
    if (hooks.progress && !result.cancelled && result.fatal.isEmpty())
        hooks.progress(int(reachable.size()), int(reachable.size()), QString());
    return result;
}

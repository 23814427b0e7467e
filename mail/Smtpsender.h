// Sends messages through an SMTP server with libcurl, one message and one
// recipient at a time over a connection that is kept between messages.
// A message the server refuses for its recipient is reported with the
// server's own words; a fault that stops every message (no server, no
// login, no secure connection) is reported as fatal, in Chinese.
#pragma once

#include "Mailstore.h"

#include <QByteArray>
#include <QString>

struct SmtpServer {
    QString host;
    int port = 25;
    QString username;
    QString password;
    MailTls tls = MailTls::ByPort;
    int timeoutSeconds = 30;
};

struct SendOutcome {
    bool sent = false;
    bool fatal = false; // no further message can go: stop
    QString reason;     // Chinese for a fatal fault, the server's words otherwise
};

class SmtpSender {
public:
    explicit SmtpSender(const SmtpServer& server);
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    SendOutcome send(const QString& envelopeFrom, const QString& recipient,
                     const QByteArray& message);
    // Connects, secures and logs in as a sending would; empty when all
    // went well, else the Chinese reason.
    QString testConnection();

    struct Session; // one transfer's bookkeeping

private:
    QString url() const;
    SendOutcome perform(Session& session);

    SmtpServer server_;
    void* curl_ = nullptr;
};

#include "Smtpsender.h"

#include <curl/curl.h>

#include <QStringList>
#include <algorithm>
#include <cstring>

// What one transfer said and heard: the message being read out and the
// server's replies, so a refusal can be reported in the server's words.
struct SmtpSender::Session {
    QByteArray message;
    qsizetype offset = 0;
    QByteArray lastCommand;
    QByteArray lastReply;
    QByteArray failedReply;   // the first reply with a 4xx or 5xx code
    QByteArray failedCommand; // the command it answered
    char error[CURL_ERROR_SIZE] = {};
};

namespace {

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* s = static_cast<SmtpSender::Session*>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(s->message.size() - s->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, s->message.constData() + s->offset, n);
    s->offset += static_cast<qsizetype>(n);
    return n;
}

int watchDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* s = static_cast<SmtpSender::Session*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        s->lastCommand = line;
    } else if (type == CURLINFO_HEADER_IN) {
        s->lastReply = line;
        if (s->failedReply.isEmpty() && (line.startsWith('4') || line.startsWith('5'))) {
            s->failedReply = line;
            s->failedCommand = s->lastCommand;
        }
    }
    return 0;
}

bool isSecurityFault(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

} // namespace

SmtpSender::SmtpSender(const SmtpServer& server) : server_(server) {
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(started);
    curl_ = curl_easy_init();
}

SmtpSender::~SmtpSender() {
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

QString SmtpSender::url() const {
    const bool implicit =
        server_.tls == MailTls::Implicit || (server_.tls == MailTls::ByPort && server_.port == 465);
    return QString("%1://%2:%3")
        .arg(implicit ? "smtps" : "smtp")
        .arg(server_.host)
        .arg(server_.port);
}

SendOutcome SmtpSender::perform(Session& s) {
    CURL* c = static_cast<CURL*>(curl_);
    if (!c)
        return {false, true, "無法啟動郵件傳送元件。"};
    const QByteArray address = url().toUtf8();
    const QByteArray user = server_.username.toUtf8();
    const QByteArray password = server_.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(server_.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(server_.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchDialogue);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
    switch (server_.tls) {
    case MailTls::None:
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
        break;
    case MailTls::StartTls:
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        break;
    case MailTls::ByPort:
        // Port 587 is the submission port: a server there must offer TLS.
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         long(server_.port == 587 ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        break;
    case MailTls::Implicit:
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        break;
    }
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return {true, false, QString()};

    const QString host = QString("%1 (Port %2)").arg(server_.host).arg(server_.port);
    const QString heard = QString::fromUtf8(s.failedReply.isEmpty() ? s.lastReply : s.failedReply);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return {
            false, true,
            QString("找不到郵件伺服器「%1」，請檢查「SMTP 外寄伺服器」的名稱。").arg(server_.host)};
    case CURLE_COULDNT_CONNECT:
        return {false, true,
                QString("無法連接郵件伺服器 %1：伺服器沒有運作或拒絕連線，請檢查「SMTP "
                        "外寄伺服器」及「Port」。")
                    .arg(host)};
    case CURLE_OPERATION_TIMEDOUT:
        return {
            false, true,
            QString("郵件伺服器 %1 在 %2 秒內沒有回應。").arg(host).arg(server_.timeoutSeconds)};
    case CURLE_LOGIN_DENIED:
        return {
            false, true,
            QString("郵件伺服器拒絕登入，請檢查「帳戶名稱」及「密碼」。伺服器回覆：%1").arg(heard)};
    default:
        break;
    }
    if (isSecurityFault(code))
        return {false, true,
                QString("無法與郵件伺服器 %1 建立加密連線 (TLS)，請檢查「Port」及加密方式：%2")
                    .arg(host, QString::fromUtf8(s.error))};
    // A refusal of this recipient or of this message: the rest may go on.
    // The message's end (".") is not seen as a command: a refusal after the
    // whole message was read out is one of the message itself.
    const QByteArray refused = s.failedCommand;
    if (refused.startsWith("RCPT") || refused.startsWith("DATA") ||
        (!s.failedReply.isEmpty() && s.offset == s.message.size() && s.offset > 0 &&
         !refused.startsWith("MAIL") && !refused.startsWith("AUTH")))
        return {false, false, heard.isEmpty() ? QString::fromUtf8(s.error) : heard};
    if (refused.startsWith("MAIL"))
        return {false, true,
                QString("郵件伺服器拒絕寄件者地址，請檢查「寄件者:」。伺服器回覆：%1").arg(heard)};
    return {false, true,
            QString("郵件傳送失敗：%1%2")
                .arg(QString::fromUtf8(s.error[0] ? s.error : curl_easy_strerror(code)),
                     heard.isEmpty() ? QString() : "。伺服器回覆：" + heard)};
}

SendOutcome SmtpSender::send(const QString& envelopeFrom, const QString& recipient,
                             const QByteArray& message) {
    CURL* c = static_cast<CURL*>(curl_);
    Session s;
    s.message = message;
    const QByteArray from = "<" + envelopeFrom.toUtf8() + ">";
    const QByteArray to = "<" + recipient.toUtf8() + ">";
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    if (c) {
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 0L);
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
        curl_easy_setopt(c, CURLOPT_READDATA, &s);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    }
    SendOutcome outcome = perform(s);
    if (c) {
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    }
    curl_slist_free_all(rcpt);
    return outcome;
}

QString SmtpSender::testConnection() {
    CURL* c = static_cast<CURL*>(curl_);
    Session s;
    if (c) {
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    }
    const SendOutcome outcome = perform(s);
    if (c) {
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 0L);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
        // The test connection is not reused for a sending.
        curl_easy_cleanup(c);
        curl_ = curl_easy_init();
    }
    if (outcome.sent)
        return QString();
    return outcome.fatal ? outcome.reason : QString("郵件伺服器回覆：%1").arg(outcome.reason);
}

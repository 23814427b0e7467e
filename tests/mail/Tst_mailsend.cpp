// Sending notices through a real SMTP conversation: a small mail server
// (python3-aiosmtpd) runs on 127.0.0.1 for each test and writes what it
// received, decoded as a mail reader decodes it, for the test to compare.
#include "Storetestsupport.h"

#include "Mailing.h"
#include "Mailstore.h"
#include "Recordfixtures.h"
#include "Settingsstore.h"
#include "Smtpsink.h"
#include "Velmodatabase.h"
#include "Writetransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

constexpr char Password[] = "Zq9-secret-密碼";

// This computer's first address that is not a loopback one, or empty: a
// server reached there is reached as a server on the network would be.
QString ownNetworkAddress() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return QString();
    QString found;
    for (ifaddrs* a = all; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) ||
            !(a->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) &&
            !QString(text).startsWith("127."))
            found = text;
    }
    freeifaddrs(all);
    return found;
}

// A throwaway certificate (and key) for 127.0.0.1 and localhost, made by
// openssl in folder as <name>.pem and <name>.key.
bool makeCertificate(const QString& folder, const QString& name) {
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                   "-keyout", QDir(folder).filePath(name + ".key"), "-out",
                   QDir(folder).filePath(name + ".pem")});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

Reference<Student> addStudent(qint32 id, const QString& name, const QString& email) {
    Student s;
    s.id = id;
    s.chineseName = name;
    s.email = email;
    return Write(Database(), [&] { return Database().insert(s); });
}

MailSetup setupFor(int port) {
    MailSetup s;
    s.smtpServer = "127.0.0.1";
    s.port = static_cast<qint16>(port);
    s.sender = "星光補習社 <office@star.hk>";
    return s;
}

Mailing mailingTo(const QVector<Reference<Student>>& students, int port) {
    Mailing m;
    m.setup = setupFor(port);
    m.tls = MailTls::None;
    m.mail.subject = "星光補習社三月份學費通知及復活節假期上課安排（請家長留意）";
    m.mail.greetingHead = "親愛的";
    m.mail.greetingTail = "家長：";
    m.mail.body = "本月學費請於三月十日前繳交。\n復活節期間照常上課，如有查詢請致電本社。"
                  "這一行特意寫得很長很長很長很長很長很長很長很長很長很長很長很長很長很長。";
    m.recipients = MailStore().recipients(students);
    return m;
}

QByteArray everyByte() {
    QByteArray data;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            data += char(b);
    return data;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMailSend : public QObject {
    Q_OBJECT
private slots:
    void messagesArriveAsWritten();
    void refusedRecipientIsListedAndOthersArrive();
    void serverDownStopsWithChineseMessage();
    void pauseBetweenMessagesAndCancel();
    void missingSettingsOrAttachmentSendNothing_data();
    void missingSettingsOrAttachmentSendNothing();
    void connectionTest();
    void badRecipientsNeverReachTheServer_data();
    void badRecipientsNeverReachTheServer();
    void senderRefusesBreakingAddresses_data();
    void senderRefusesBreakingAddresses();
    void badSenderSettingSendsNothing();
    void slowServerRunsOutOfTimeNamingTheLimit();
    void cancelStopsAStepWithinASecond();
    void encryptedOnlyServerNamedAsSuch();
    void settingsRoundTripWithoutPassword();
    void thisComputerIsNamedByLoopbackOnly_data();
    void thisComputerIsNamedByLoopbackOnly();
    void passwordNeverCrossesNetworkInClear();
    void encryptedServerIsCheckedByItsCertificate_data();
    void encryptedServerIsCheckedByItsCertificate();
    void templatesAndRecipients();
    void attachmentsAsAMailReaderSeesThem();
    void templatesKeepTheirPurpose();
    void twoDesksAskingForAStarterStoreOne();
    void amountsAsAMailStatesThem();
    void placeholdersFilledForEachPurpose_data();
    void placeholdersFilledForEachPurpose();
};

void TestMailSend::messagesArriveAsWritten() {
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    const auto chan = addStudent(1, "陳大文", "chan@example.hk");
    const auto nomail = addStudent(2, "無郵件", "  ");
    const auto lee = addStudent(3, "李小明", "lee@example.hk");
    const QString attachmentPath = QDir(fresh.folder()).filePath("三月通告.pdf");
    {
        QFile f(attachmentPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(everyByte());
    }
    Mailing m = mailingTo({chan, nomail, lee}, sink.port());
    m.mail.attachment = attachmentPath;
    m.password = "不會送出";
    m.ownAttachments = [](const MailRecipient& r) {
        return QVector<MailAttachment>{{QString("statement-%1.pdf").arg(r.id), r.name.toUtf8()}};
    };
    MailStore store;
    const MailingResult result = SendMailing(m, store);

    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(result.sent, 2);
    QCOMPARE(result.withoutAddress.size(), 1);
    QCOMPARE(result.withoutAddress[0].name, "無郵件");
    QVERIFY(result.refused.isEmpty());

    const QVector<QJsonObject> got = sink.messages();
    QCOMPARE(got.size(), 2);
    const struct {
        QString name, address;
        qint32 id;
    } expected[] = {{"陳大文", "chan@example.hk", 1}, {"李小明", "lee@example.hk", 3}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject& msg = got[i];
        QCOMPARE(msg["mailFrom"].toString(), "office@star.hk");
        QCOMPARE(msg["rcptTos"].toArray(), QJsonArray{expected[i].address});
        QCOMPARE(msg["from"].toString(), "星光補習社 <office@star.hk>");
        QCOMPARE(msg["to"].toString(), expected[i].name + " <" + expected[i].address + ">");
        QCOMPARE(msg["subject"].toString(), m.mail.subject);
        QCOMPARE(msg["contentType"].toString(), "text/plain");
        const QString body = msg["body"].toString().replace("\r\n", "\n").trimmed();
        QCOMPARE(body, "親愛的" + expected[i].name + "家長：\n\n" + m.mail.body);
        QVERIFY2(msg["longestLine"].toString().size() <= 78,
                 qPrintable("a line is too long: " + msg["longestLine"].toString()));
        const QJsonArray files = msg["attachments"].toArray();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].toObject()["filename"].toString(), "三月通告.pdf");
        QCOMPARE(QByteArray::fromBase64(files[0].toObject()["data"].toString().toLatin1()),
                 everyByte());
        QCOMPARE(files[1].toObject()["filename"].toString(),
                 QString("statement-%1.pdf").arg(expected[i].id));
        QCOMPARE(QByteArray::fromBase64(files[1].toObject()["data"].toString().toLatin1()),
                 expected[i].name.toUtf8());
    }

    const QVector<MailLogEntry> log = store.logEntries();
    QCOMPARE(log.size(), 2);
    for (const MailLogEntry& e : log) {
        QVERIFY(e.sent);
        QCOMPARE(e.subject, m.mail.subject);
        QVERIFY(e.sentAt > 0);
    }
    QVERIFY(log[1].student == chan); // latest first
    QCOMPARE(log[0].address, "lee@example.hk");
}

void TestMailSend::refusedRecipientIsListedAndOthersArrive() {
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    const auto a = addStudent(1, "甲", "a@example.hk");
    const auto refused = addStudent(2, "乙", "refuse-b@example.hk");
    const auto c = addStudent(3, "丙", "c@example.hk");
    Mailing m = mailingTo({a, refused, c}, sink.port());
    m.mail.html = true;
    m.mail.body = "<p>下星期<b>停課</b>。</p>";
    MailStore store;
    const MailingResult result = SendMailing(m, store);

    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(result.sent, 2);
    QCOMPARE(result.refused.size(), 1);
    QVERIFY(result.refused[0].recipient.student == refused);
    QVERIFY2(result.refused[0].reason.contains("550") &&
                 result.refused[0].reason.contains("no such mailbox"),
             qPrintable(result.refused[0].reason));

    const QVector<QJsonObject> got = sink.messages();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0]["rcptTos"].toArray(), QJsonArray{"a@example.hk"});
    QCOMPARE(got[1]["rcptTos"].toArray(), QJsonArray{"c@example.hk"});
    QCOMPARE(got[1]["contentType"].toString(), "text/html");
    QCOMPARE(got[1]["body"].toString().replace("\r\n", "\n").trimmed(),
             "<p>親愛的丙家長：</p>\n<p>下星期<b>停課</b>。</p>");

    const QVector<MailLogEntry> log = store.logEntries();
    QCOMPARE(log.size(), 3);
    QVERIFY(log[1].student == refused);
    QVERIFY(!log[1].sent);
    QCOMPARE(log[1].reason, result.refused[0].reason);
}

void TestMailSend::serverDownStopsWithChineseMessage() {
    FreshDatabase fresh;
    int port = 0;
    {
        SmtpSink sink;
        port = sink.port();
    }
    QVERIFY(port);
    const auto a = addStudent(1, "甲", "a@example.hk");
    const auto b = addStudent(2, "乙", "b@example.hk");
    MailStore store;
    const MailingResult result = SendMailing(mailingTo({a, b}, port), store);
    QCOMPARE(result.sent, 0);
    QVERIFY2(result.fatal.startsWith("無法連接郵件伺服器 127.0.0.1 (Port " + QString::number(port) +
                                     ")"),
             qPrintable(result.fatal));
    QVERIFY(result.refused.isEmpty());
    QVERIFY(store.logEntries().isEmpty());
}

void TestMailSend::pauseBetweenMessagesAndCancel() {
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    QVector<Reference<Student>> students;
    for (int i = 1; i <= 3; ++i)
        students << addStudent(i, QString("學生%1").arg(i), QString("s%1@example.hk").arg(i));
    Mailing m = mailingTo(students, sink.port());
    m.setup.delay = 7;
    MailStore store;

    QVector<int> pauses;
    QStringList announced;
    MailingHooks hooks;
    hooks.pause = [&](int seconds) { pauses << seconds; };
    hooks.progress = [&](int done, int total, const QString& name) {
        announced << QString("%1/%2 %3").arg(done).arg(total).arg(name);
        return true;
    };
    MailingResult result = SendMailing(m, store, hooks);
    QCOMPARE(result.sent, 3);
    QCOMPARE(pauses, (QVector<int>{7, 7}));
    QCOMPARE(announced, (QStringList{"0/3 學生1", "1/3 學生2", "2/3 學生3", "3/3 "}));

    // Cancelling before the second message: only the first went and is logged.
    hooks.progress = [](int done, int, const QString&) { return done < 1; };
    result = SendMailing(m, store, hooks);
    QVERIFY(result.cancelled);
    QCOMPARE(result.sent, 1);
    QCOMPARE(sink.messages().size(), 4);
    QCOMPARE(store.logEntries().size(), 4);
}

void TestMailSend::missingSettingsOrAttachmentSendNothing_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("message");
    QTest::newRow("no sender") << QString("") << QString("127.0.0.1") << QString("")
                               << QString("請先在郵件設定填寫「寄件者:」的電郵地址。");
    QTest::newRow("sender without address")
        << QString("星光補習社") << QString("127.0.0.1") << QString("")
        << QString("請先在郵件設定填寫「寄件者:」的電郵地址。");
    QTest::newRow("no server") << QString("office@star.hk") << QString(" ") << QString("")
                               << QString("請先在郵件設定填寫「SMTP 外寄伺服器」。");
    QTest::newRow("attachment gone")
        << QString("office@star.hk") << QString("127.0.0.1") << QString("/nowhere/通告.pdf")
        << QString("無法讀取附加檔案「/nowhere/通告.pdf」：檔案不存在");
}

void TestMailSend::missingSettingsOrAttachmentSendNothing() {
    QFETCH(QString, sender);
    QFETCH(QString, server);
    QFETCH(QString, attachment);
    QFETCH(QString, message);
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    Mailing m = mailingTo({addStudent(1, "甲", "a@example.hk")}, sink.port());
    m.setup.sender = sender;
    m.setup.smtpServer = server;
    m.mail.attachment = attachment;
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    QCOMPARE(result.fatal, message);
    QCOMPARE(result.sent, 0);
    QVERIFY(sink.messages().isEmpty());
    QVERIFY(store.logEntries().isEmpty());
}

void TestMailSend::connectionTest() {
    SmtpSink sink;
    QVERIFY(sink.port());
    SmtpSender up(ServerOf(setupFor(sink.port()), MailTls::None, QString()));
    QCOMPARE(up.testConnection(), QString());
    // A server that offers no TLS where TLS is demanded is refused.
    SmtpSender secured(ServerOf(setupFor(sink.port()), MailTls::StartTls, QString()));
    QVERIFY2(secured.testConnection().contains("不提供 STARTTLS"),
             qPrintable(secured.testConnection()));
    const int port = sink.port();
    sink.stop();
    SmtpSender down(ServerOf(setupFor(port), MailTls::None, QString()));
    QVERIFY2(down.testConnection().startsWith("無法連接郵件伺服器"),
             qPrintable(down.testConnection()));
    MailSetup unknown = setupFor(port);
    unknown.smtpServer = "no-such-host.invalid";
    SmtpSender nowhere(ServerOf(unknown, MailTls::ByPort, QString()));
    QVERIFY2(nowhere.testConnection().startsWith("找不到郵件伺服器「no-such-host.invalid」"),
             qPrintable(nowhere.testConnection()));
}

// The password typed in the settings never reaches the database file.
void TestMailSend::settingsRoundTripWithoutPassword() {
    FreshDatabase fresh;
    MailStore store;
    QCOMPARE(store.setup().port, 25);
    QCOMPARE(store.tls(), MailTls::ByPort);
    MailSetup s = setupFor(587);
    s.username = "office";
    s.password = "Zq9-密碼-Secret";
    s.delay = 5;
    s.dns = "8.8.8.8";
    store.saveSetup(s);
    store.saveSetup(s); // a second save replaces the one row
    store.saveTls(MailTls::Implicit);
    const MailSetup back = store.setup();
    QCOMPARE(back.smtpServer, "127.0.0.1");
    QCOMPARE(int(back.port), 587);
    QCOMPARE(back.username, "office");
    QCOMPARE(back.sender, s.sender);
    QCOMPARE(int(back.delay), 5);
    QCOMPARE(back.dns, "8.8.8.8");
    QCOMPARE(back.password, QString());
    QCOMPARE(store.tls(), MailTls::Implicit);
    QCOMPARE(store.trustedCertificate(), QByteArray());
    store.saveTrustedCertificate("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    QCOMPARE(store.trustedCertificate(),
             "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    QCOMPARE(Read(Database(), [] { return Database().scalar("SELECT count(*) FROM MailSetup"); })
                 .toInt(),
             1);
    if (OnTestServer()) {
        // On a server the records are the server's rows.
        const QString rows = StoredRows(Database()).join('\n');
        QVERIFY(rows.contains("office@star.hk"));
        QVERIFY(!rows.contains("Zq9-"));
        QVERIFY(!rows.contains("密碼-Secret"));
        return;
    }
    const QString file = Database().filePath();
    Database().close();
    QByteArray bytes = fileBytes(file) + fileBytes(file + "-wal") + fileBytes(file + "-journal");
    QVERIFY(!bytes.isEmpty());
    QVERIFY(bytes.contains("office@star.hk"));
    QVERIFY(!bytes.contains("Zq9-"));
    QVERIFY(!bytes.contains(QString("密碼-Secret").toUtf8()));
    QVERIFY(Database().open("Tavelin"));
}

void TestMailSend::templatesAndRecipients() {
    FreshDatabase fresh;
    MailStore store;
    Mail absent{"缺席通知", "缺席", "親愛的", "家長：", "今天缺席。", "", false};
    Mail fee{"學費", "學費", "", "", "請繳費。", "", true};
    const auto absentRef = store.saveTemplate({}, absent);
    const auto feeRef = store.saveTemplate({}, fee);
    fee.body = "請於月底前繳費。";
    QCOMPARE(store.saveTemplate(feeRef, fee), feeRef);
    auto rows = store.templates();
    QCOMPARE(rows.size(), 2);
    // Names in code page 950 (stroke) order: 缺 (10 strokes) before 學 (16).
    QCOMPARE(rows[1].record.name, "學費");
    QCOMPARE(rows[1].record.body, "請於月底前繳費。");
    QVERIFY(rows[1].record.html);
    QVERIFY(rows[0].ref == absentRef);
    store.removeTemplate(absentRef);
    QCOMPARE(store.templates().size(), 1);

    // Recipients keep the order asked for; a student since deleted is left out.
    const auto a = addStudent(5, "甲", " a@example.hk ");
    const auto b = addStudent(6, "乙", "");
    const auto gone = addStudent(7, "丙", "c@example.hk");
    Write(Database(), [&] { Database().remove(gone); });
    const auto r = store.recipients({b, gone, a});
    QCOMPARE(r.size(), 2);
    QVERIFY(r[0].student == b);
    QCOMPARE(r[0].address, QString());
    QCOMPARE(r[1].id, 5);
    QCOMPARE(r[1].address, "a@example.hk");
}

// Addresses in the register that are not one plain address (stored before
// the checks, or behind the program's back) are refused before anything
// is sent to them; the others still go, and the server never sees a second
// recipient in a message's envelope.
void TestMailSend::badRecipientsNeverReachTheServer_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("cause");
    QTest::newRow("CR LF and a command") << "a@victim.test\r\nRCPT TO:<x@evil.test>"
                                         << "含有換行字元";
    QTest::newRow("CR") << "a@victim.test\rRCPT TO:<x@evil.test>"
                        << "含有換行字元";
    QTest::newRow("LF") << "a@victim.test\nRCPT TO:<x@evil.test>"
                        << "含有換行字元";
    QTest::newRow("NUL") << QString("a@victim.test") + QChar(0) + "x@evil.test"
                         << "含有空字元";
    QTest::newRow("closing bracket and more") << "a@victim.test> x@evil.test"
                                              << "「<」或「>」";
    QTest::newRow("comma list") << "a@victim.test,x@evil.test"
                                << "含有「,」";
    QTest::newRow("second address") << "a@victim.test x@evil.test"
                                    << "一格只可填一個電郵地址";
}

void TestMailSend::badRecipientsNeverReachTheServer() {
    QFETCH(QString, address);
    QFETCH(QString, cause);
    if (OnTestServer() && address.contains(QChar(0)))
        QSKIP("a server's texts cannot hold a NUL, so no register there has one");
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    const auto bad = addStudent(1, "甲", address);
    const auto good = addStudent(2, "乙", "b@example.hk");
    MailStore store;
    const MailingResult result = SendMailing(mailingTo({bad, good}, sink.port()), store);
    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(result.sent, 1);
    QCOMPARE(result.refused.size(), 1);
    QVERIFY(result.refused[0].recipient.student == bad);
    QVERIFY(!result.refused[0].byServer);
    QVERIFY2(result.refused[0].reason.contains(cause), qPrintable(result.refused[0].reason));

    const QVector<QJsonObject> got = sink.messages();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["rcptTos"].toArray(), QJsonArray{"b@example.hk"});
    QCOMPARE(sink.commands("RCPT").size(), 1);
    QVERIFY(!sink.received().contains("evil"));
    QVERIFY(!sink.received().contains("victim"));
    const QVector<MailLogEntry> log = store.logEntries();
    QCOMPARE(log.size(), 2);
    QVERIFY(!log[1].sent);
    QCOMPARE(log[1].reason, result.refused[0].reason);
}

// The sender itself refuses an envelope address or a message whose
// address holds what could end a command early, before it connects.
void TestMailSend::senderRefusesBreakingAddresses_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("fatal");
    const QString injected = "a@victim.test\r\nRCPT TO:<x@evil.test>";
    QTest::newRow("recipient CR LF") << "office@star.hk" << injected << false;
    QTest::newRow("recipient LF") << "office@star.hk"
                                  << "a@victim.test\nx@evil.test" << false;
    QTest::newRow("recipient NUL")
        << "office@star.hk" << QString("a@victim.test") + QChar(0) + "x@evil.test" << false;
    QTest::newRow("recipient >") << "office@star.hk"
                                 << "a@victim.test>,<x@evil.test" << false;
    QTest::newRow("sender CR LF") << injected << "b@example.hk" << true;
    QTest::newRow("sender >") << "office@star.hk> RCPT TO:<x@evil.test"
                              << "b@example.hk" << true;
}

void TestMailSend::senderRefusesBreakingAddresses() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, fatal);
    SmtpSink sink;
    QVERIFY(sink.port());
    OutgoingMail m;
    m.from = {"星光", from};
    m.to = {"甲", to};
    m.subject = "通告";
    m.body = "明天停課。";
    QVERIFY(MimeMessage(m).isEmpty());
    m.from.address = "office@star.hk";
    m.to.address = "b@example.hk";
    SmtpSender sender(ServerOf(setupFor(sink.port()), MailTls::None, QString()));
    const SendOutcome outcome = sender.send(from, to, MimeMessage(m));
    QVERIFY(!outcome.sent);
    QCOMPARE(outcome.fatal, fatal);
    QVERIFY2(outcome.reason.contains("含有換行、控制字元或角括號"), qPrintable(outcome.reason));
    QVERIFY(sink.received().isEmpty());
    // The same sender then sends a sound message.
    QVERIFY(sender.send("office@star.hk", "b@example.hk", MimeMessage(m)).sent);
    QCOMPARE(sink.commands("RCPT"), QByteArrayList{"RCPT TO:<b@example.hk>"});
    QVERIFY(!sink.received().contains("evil"));
}

void TestMailSend::badSenderSettingSendsNothing() {
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    Mailing m = mailingTo({addStudent(1, "甲", "a@example.hk")}, sink.port());
    m.setup.sender = "星光 <office@star.hk>\r\nRCPT TO:<x@evil.test>";
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    QVERIFY2(result.fatal.startsWith("寄件者的電郵地址"), qPrintable(result.fatal));
    QVERIFY(result.fatal.contains("請在郵件設定改正「寄件者:」"));
    QCOMPARE(result.sent, 0);
    QVERIFY(sink.received().isEmpty());
    QVERIFY(store.logEntries().isEmpty());
}

// A server that answers slowly: each step has its time limit, which the
// message names with the step, the technical text kept apart.
void TestMailSend::slowServerRunsOutOfTimeNamingTheLimit() {
    SmtpSink sink({"--delay", "4"});
    QVERIFY(sink.port());
    SmtpServer server = ServerOf(setupFor(sink.port()), MailTls::None, QString());
    server.timeoutSeconds = 1;
    SmtpSender sender(server);
    QElapsedTimer clock;
    clock.start();
    const SendOutcome outcome =
        sender.send("office@star.hk", "b@example.hk", "Subject: x\r\n\r\nx\r\n");
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(outcome.fatal);
    QVERIFY2(outcome.reason.startsWith("郵件伺服器 127.0.0.1 (Port " +
                                       QString::number(sink.port()) +
                                       ") 在 1 秒內沒有回應 (等待伺服器的問候)"),
             qPrintable(outcome.reason));
    QVERIFY(!outcome.reason.contains("libcurl"));
    QVERIFY2(outcome.details.contains("libcurl (28)"), qPrintable(outcome.details));
}

// A cancel from another thread stops a step the server is slow to answer
// within a second, with nothing sent.
void TestMailSend::cancelStopsAStepWithinASecond() {
    SmtpSink sink({"--delay", "3"});
    QVERIFY(sink.port());
    SmtpSender sender(ServerOf(setupFor(sink.port()), MailTls::None, QString()));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> cancelledAt = -1;
    sender.setCancelCheck([&] {
        if (clock.elapsed() < 1000)
            return false;
        qint64 unset = -1;
        cancelledAt.compare_exchange_strong(unset, clock.elapsed());
        return true;
    });
    const SendOutcome outcome =
        sender.send("office@star.hk", "b@example.hk", "Subject: x\r\n\r\nx\r\n");
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.sent && !outcome.fatal);
    QVERIFY(cancelledAt >= 0);
    QVERIFY2(clock.elapsed() - cancelledAt < 1000,
             qPrintable(QString("%1 ms after the cancel").arg(clock.elapsed() - cancelledAt)));
    QVERIFY(sink.messages().isEmpty());
}

// A server that takes mail over an encrypted connection only, with "不加密"
// chosen, is named as such, not as a wrong sender address.
void TestMailSend::encryptedOnlyServerNamedAsSuch() {
    FreshDatabase fresh;
    SmtpSink sink({"--starttls-only"});
    QVERIFY(sink.port());
    Mailing m = mailingTo({addStudent(1, "甲", "a@example.hk")}, sink.port());
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    QVERIFY2(result.fatal.contains("只接受加密連線") && result.fatal.contains("「不加密」") &&
                 result.fatal.contains("STARTTLS"),
             qPrintable(result.fatal));
    QVERIFY(!result.fatal.contains("寄件者"));
    QVERIFY2(result.fatalDetails.contains("530"), qPrintable(result.fatalDetails));
    QCOMPARE(result.sent, 0);
}

void TestMailSend::thisComputerIsNamedByLoopbackOnly_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    const struct {
        const char* host;
        bool local;
    } cases[] = {{"127.0.0.1", true},
                 {"127.8.9.10", true},
                 {"localhost", true},
                 {" LocalHost. ", true},
                 {"::1", true},
                 {"[::1]", true},
                 {"127.0.0.1.mail.hk", false},
                 {"127.0.0.256", false},
                 {"127.0.1", false},
                 {"192.0.2.2", false},
                 {"smtp.star.hk", false},
                 {"localhost.star.hk", false},
                 {"", false}};
    for (const auto& c : cases)
        QTest::newRow(c.host) << QString(c.host) << c.local;
}

// Only a server on this computer may be reached without encryption.
void TestMailSend::thisComputerIsNamedByLoopbackOnly() {
    QFETCH(QString, host);
    QFETCH(bool, local);
    QCOMPARE(IsThisComputer(host), local);
    SmtpServer server;
    server.host = host;
    server.tls = MailTls::None;
    QCOMPARE(ProtectionFault(server).isEmpty(), local);
    QCOMPARE(ProtectionDescription(server).contains("程式不會連線"), !local);
    // Encrypted connections are allowed to any host.
    for (MailTls tls : {MailTls::ByPort, MailTls::StartTls, MailTls::Implicit}) {
        server.tls = tls;
        QVERIFY(ProtectionFault(server).isEmpty());
    }
}

// A server that offers a login but no STARTTLS gets no AUTH: with "依 Port
// 決定" on a port other than 465 the program leaves before the login, and
// with "不加密" it does not connect to a server that is not on this
// computer. The same server on 127.0.0.1 with "不加密" does get the login,
// which shows the server would have recorded it.
void TestMailSend::passwordNeverCrossesNetworkInClear() {
    FreshDatabase fresh;
    const QString address = ownNetworkAddress();
    const auto chan = addStudent(1, "陳大文", "chan@example.hk");
    auto mailingVia = [&](const QString& host, int port, MailTls tls) {
        Mailing m = mailingTo({chan}, port);
        m.setup.smtpServer = host;
        m.setup.username = "office";
        m.password = Password;
        m.tls = tls;
        return m;
    };
    // Without a network address of its own the rule on STARTTLS is shown
    // on 127.0.0.1: it does not depend on where the server is.
    const QString remote = address.isEmpty() ? QString("127.0.0.1") : address;
    {
        SmtpSink sink({"--auth", "--host", remote});
        QVERIFY(sink.port());
        MailStore store;
        const MailingResult result =
            SendMailing(mailingVia(remote, sink.port(), MailTls::ByPort), store);
        QVERIFY2(result.fatal.contains("不提供 STARTTLS"), qPrintable(result.fatal));
        QCOMPARE(result.sent, 0);
        QVERIFY2(sink.commands("EHLO").size() == 1, sink.received().constData());
        QVERIFY2(sink.commands("AUTH").isEmpty(), sink.received().constData());
        QVERIFY(!sink.received().contains("Zq9"));
        QVERIFY(sink.messages().isEmpty());
    }
    if (!address.isEmpty()) {
        SmtpSink sink({"--auth", "--host", address});
        QVERIFY(sink.port());
        MailStore store;
        const MailingResult result =
            SendMailing(mailingVia(address, sink.port(), MailTls::None), store);
        QVERIFY2(result.fatal.contains("不在這部電腦上"), qPrintable(result.fatal));
        QVERIFY(result.fatal.contains(address));
        QCOMPARE(result.sent, 0);
        QCOMPARE(sink.received(), QByteArray()); // not even connected
    }
    SmtpSink local({"--auth"});
    QVERIFY(local.port());
    MailStore store;
    const MailingResult result =
        SendMailing(mailingVia("127.0.0.1", local.port(), MailTls::None), store);
    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(result.sent, 1);
    QCOMPARE(local.commands("AUTH").size(), 1);
}

void TestMailSend::encryptedServerIsCheckedByItsCertificate_data() {
    QTest::addColumn<QString>("serverMode"); // the sink's option
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("trusted"); // the certificate trusted, by name
    QTest::addColumn<bool>("delivered");
    const int byPort = int(MailTls::ByPort), implicit = int(MailTls::Implicit);
    QTest::newRow("STARTTLS, own certificate trusted")
        << "--starttls" << byPort << "server" << true;
    QTest::newRow("SSL/TLS, own certificate trusted") << "--smtps" << implicit << "server" << true;
    QTest::newRow("STARTTLS, not trusted") << "--starttls" << byPort << "" << false;
    QTest::newRow("SSL/TLS, not trusted") << "--smtps" << implicit << "" << false;
    QTest::newRow("STARTTLS, another trusted") << "--starttls" << byPort << "other" << false;
    QTest::newRow("SSL/TLS, another trusted") << "--smtps" << implicit << "other" << false;
}

// STARTTLS and SSL/TLS deliver with the login inside the encryption when
// the server's certificate checks out; a certificate that does not is
// refused before the login.
void TestMailSend::encryptedServerIsCheckedByItsCertificate() {
    QFETCH(QString, serverMode);
    QFETCH(int, tls);
    QFETCH(QString, trusted);
    QFETCH(bool, delivered);
    QTemporaryDir certificates;
    if (!makeCertificate(certificates.path(), "server") ||
        !makeCertificate(certificates.path(), "other"))
        QFAIL("openssl could not make a test certificate");
    const QDir folder(certificates.path());
    FreshDatabase fresh;
    SmtpSink sink(
        {"--auth", serverMode, folder.filePath("server.pem"), folder.filePath("server.key")});
    QVERIFY(sink.port());
    Mailing m = mailingTo({addStudent(1, "陳大文", "chan@example.hk")}, sink.port());
    m.setup.username = "office";
    m.password = Password;
    m.tls = static_cast<MailTls>(tls);
    if (!trusted.isEmpty())
        m.trustedCertificate = fileBytes(folder.filePath(trusted + ".pem"));
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    if (delivered) {
        QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal + "\n" + result.fatalDetails));
        QCOMPARE(result.sent, 1);
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages()[0]["subject"].toString(), m.mail.subject);
        QCOMPARE(sink.commands("AUTH").size(), 1);
    } else {
        QVERIFY2(result.fatal.contains("憑證未能核實") && result.fatal.contains("信任的憑證"),
                 qPrintable(result.fatal + "\n" + result.fatalDetails));
        QCOMPARE(result.sent, 0);
        QVERIFY(sink.messages().isEmpty());
        QVERIFY2(sink.commands("AUTH").isEmpty(), sink.received().constData());
    }
}

// Each attachment has the type of its suffix and its name in both forms:
// the quoted name (encoded words where it is not ASCII) for readers that
// know no other, and the RFC 2231 form; the message has a Date and a
// Message-ID and nothing a mail reader counts as a defect.
void TestMailSend::attachmentsAsAMailReaderSeesThem() {
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    const struct {
        const char* name;
        const char* type;
        bool extended; // an RFC 2231 form is written
    } files[] = {
        {"結算單 7.pdf", "application/pdf", true},
        {"statement-7.PDF", "application/pdf", false},
        {"星光補習社二零二六年三月份學生結算單及收據副本（陳大文家長請查收）.pdf",
         "application/pdf", true},
        {"相片.jpg", "image/jpeg", true},
        {"notes", "application/octet-stream", false},
        {"表 \"一\".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         true},
    };
    Mailing m = mailingTo({addStudent(7, "陳大文", "chan@example.hk")}, sink.port());
    m.ownAttachments = [&](const MailRecipient&) {
        QVector<MailAttachment> out;
        for (const auto& f : files)
            out.push_back({QString::fromUtf8(f.name), QByteArray(f.name)});
        return out;
    };
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(sink.messages().size(), 1);
    const QJsonObject msg = sink.messages()[0];
    QCOMPARE(msg["defects"].toArray(), QJsonArray());
    QVERIFY2(msg["longestLine"].toString().size() <= 78, qPrintable(msg["longestLine"].toString()));
    const QDateTime date = QDateTime::fromString(msg["date"].toString(), Qt::RFC2822Date);
    QVERIFY2(date.isValid(), qPrintable(msg["date"].toString()));
    QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTime())) < 600);
    QVERIFY2(QRegularExpression("^<[^<>@\\s]+@star\\.hk>$")
                 .match(msg["messageId"].toString())
                 .hasMatch(),
             qPrintable(msg["messageId"].toString()));
    const QJsonArray got = msg["attachments"].toArray();
    QCOMPARE(got.size(), int(std::size(files)));
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject a = got[i].toObject();
        const QString name = QString::fromUtf8(files[i].name);
        QCOMPARE(a["contentType"].toString(), QString(files[i].type));
        QCOMPARE(a["filename"].toString(), name);
        QCOMPARE(a["plainName"].toString(), name);
        QCOMPARE(a["extendedName"].toString(), files[i].extended ? name : QString());
        QCOMPARE(QByteArray::fromBase64(a["data"].toString().toLatin1()),
                 QByteArray(files[i].name));
    }
}

// A template keeps its purpose; each purpose gets its starter once, the
// first time a template of it is asked for, and a removed template takes
// its purpose along.
void TestMailSend::templatesKeepTheirPurpose() {
    FreshDatabase fresh;
    MailStore store;
    const auto own = store.saveTemplate({}, Mail{"三月欠款", "欠款", "", "", "請繳費。", "", false},
                                        MailPurpose::Reminder);
    QCOMPARE(store.templateFor(MailPurpose::Reminder), own);
    QCOMPARE(store.templates().size(), 1);

    const auto absence = store.templateFor(MailPurpose::Absence);
    QCOMPARE(store.templateFor(MailPurpose::Absence), absence);
    store.templateFor(MailPurpose::Statement);
    store.templateFor(MailPurpose::General);
    QHash<QString, MailPurpose> purposes;
    for (const MailTemplateRow& row : store.templates())
        purposes.insert(row.record.name, row.purpose);
    QCOMPARE(purposes, (QHash<QString, MailPurpose>{{"三月欠款", MailPurpose::Reminder},
                                                    {"缺席通知", MailPurpose::Absence},
                                                    {"結算單", MailPurpose::Statement},
                                                    {"一般通知", MailPurpose::General}}));
    // Every starter is ready to send: a subject, a greeting and a body in
    // Chinese that use only known placeholders.
    for (int p = 0; p < MailPurposeCount; ++p) {
        const Mail m = StarterTemplate(static_cast<MailPurpose>(p));
        QVERIFY(!m.subject.isEmpty() && !m.body.isEmpty() && !m.greetingHead.isEmpty());
        QString rest = m.subject + m.body;
        for (const MailPlaceholder& ph : MailPlaceholders())
            rest.remove(ph.token);
        QVERIFY2(!rest.contains('{') && !rest.contains('}'), qPrintable(rest));
    }

    // Changing the purpose moves the template; removing it leaves no
    // purpose behind for a later template with the same oid.
    store.saveTemplate(own, Mail{"三月欠款", "欠款", "", "", "請繳費。", "", false},
                       MailPurpose::General);
    const auto starter = store.templateFor(MailPurpose::Reminder);
    QVERIFY(starter != own);
    store.removeTemplate(starter);
    const QVariant left = Database().scalar("SELECT COUNT(*) FROM Setting WHERE name = ?",
                                            {"mailPurpose." + QString::number(starter.oid)});
    QCOMPARE(left.toInt(), 0);
    Database().commit();
}

// Two desks open the absence notice at the same moment on an office
// without templates: the second waits for the first and takes its
// starter, so the office has one starter, not two.
void TestMailSend::twoDesksAskingForAStarterStoreOne() {
    if (!OnTestServer())
        QSKIP("one copy holds a database file; two desks at once are a server's case");
    FreshDatabase fresh;
    velmoDatabase other;
    other.databaseFolder = fresh.folder();
    QVERIFY2(other.open("Tavelin"), qPrintable(other.lastError()));

    WriteTransaction held(other);
    const Reference<Mail> first = MailStore(other).templateFor(MailPurpose::Absence);
    Reference<Mail> second;
    std::thread meanwhile([&] { second = MailStore().templateFor(MailPurpose::Absence); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    held.commit();
    meanwhile.join();

    QCOMPARE(second, first);
    QCOMPARE(MailStore().templates().size(), 1);
    other.close();
}

void TestMailSend::amountsAsAMailStatesThem() {
    const struct {
        qint64 cents;
        const char* text;
    } cases[] = {{0, "HK$0.00"},
                 {5, "HK$0.05"},
                 {99900, "HK$999.00"},
                 {280000, "HK$2,800.00"},
                 {123456789, "HK$1,234,567.89"},
                 {-3000, "-HK$30.00"}};
    for (const auto& c : cases)
        QCOMPARE(MailAmountText(c.cents), QString::fromUtf8(c.text));
}

void TestMailSend::placeholdersFilledForEachPurpose_data() {
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QStringList>("inSubject");
    QTest::addColumn<QStringList>("inBody");
    const QString march = ShortDateText(QDate(2026, 3, 2));
    const QString period =
        ShortDateText(QDate(2026, 3, 1)) + " 至 " + ShortDateText(QDate(2026, 3, 31));
    const QString till = "截至 " + ShortDateText(QDate(2026, 3, 31));
    QTest::newRow("缺席通知") << int(MailPurpose::Absence)
                              << QStringList{"星光補習社", "陳大文", march}
                              << QStringList{"陳大文", march + " 16:30", "「高中英文」",
                                             "2345 6789"};
    QTest::newRow("結算單") << int(MailPurpose::Statement) << QStringList{"陳大文", period}
                            << QStringList{period, "HK$2,800.00", "星光補習社 謹啟"};
    QTest::newRow("欠款通知") << int(MailPurpose::Reminder) << QStringList{"星光補習社", "陳大文"}
                              << QStringList{till, "HK$2,800.00", "2345 6789"};
    QTest::newRow("一般") << int(MailPurpose::General) << QStringList{"星光補習社"}
                          << QStringList{"陳大文同學", "星光補習社 謹啟"};
}

// The starter of each purpose reaches a mail reader with every placeholder
// filled for the student: the lesson, the amount owed, the period, the
// centre; the parent's name is there for a template that asks for it.
void TestMailSend::placeholdersFilledForEachPurpose() {
    QFETCH(int, purpose);
    QFETCH(QStringList, inSubject);
    QFETCH(QStringList, inBody);
    FreshDatabase fresh;
    SmtpSink sink;
    QVERIFY(sink.port());
    CentreDetails centre;
    centre.name = "星光補習社";
    centre.telephone = "2345 6789";
    SettingsStore().saveCentreDetails(centre);
    const auto chan = addStudent(1, "陳大文", "chan@example.hk");
    Student s = *Database().get(chan);
    s.parentName = "陳太";
    Write(Database(), [&] { Database().update(chan, s); });
    const auto t = AddTeacher(1, "王老師");
    const auto course = AddCourse("E1", "高中英文", t, {chan});
    const auto lesson = AddLesson(course, t, At(2026, 3, 2, 16, 30), 1000, 1.5);
    Attend(lesson, chan, Absent);
    Attend(AddLesson(course, t, At(2026, 3, 9, 16, 30), 1000, 1.5), chan, Present);
    Payment paid;
    paid.student = chan;
    paid.payDate = At(2026, 3, 10, 12);
    paid.amount = 20000;
    paid.receiptNo = 1;
    AddRecord(paid);

    const MailOccasion occasions[] = {
        {MailPurpose::General, {}, course, NeverSet, NeverSet},
        {MailPurpose::Absence, lesson, {}, NeverSet, NeverSet},
        {MailPurpose::Statement, {}, {}, At(2026, 3, 1), At(2026, 3, 31, 23, 59, 59)},
        {MailPurpose::Reminder, {}, {}, NeverSet, At(2026, 3, 31, 23, 59, 59)},
    };
    Mailing m = mailingTo({}, sink.port());
    m.mail = StarterTemplate(static_cast<MailPurpose>(purpose));
    m.mail.body += "\n家長：{家長姓名}";
    m.recipients = MailStore().recipients({chan}, occasions[purpose]);
    QCOMPARE(UnfilledPlaceholders(m.mail, m.recipients[0]), QStringList());
    OutgoingMail first;
    QString reason;
    QVERIFY(FirstMessage(m, first, reason));
    MailStore store;
    const MailingResult result = SendMailing(m, store);
    QVERIFY2(result.fatal.isEmpty(), qPrintable(result.fatal));
    QCOMPARE(sink.messages().size(), 1);
    const QJsonObject got = sink.messages()[0];
    const QString subject = got["subject"].toString();
    const QString body = got["body"].toString().replace("\r\n", "\n").trimmed();
    // The preview's message is the one sent.
    QCOMPARE(subject, first.subject);
    QCOMPARE(body, first.body.trimmed());
    QVERIFY2(!(subject + body).contains('{'), qPrintable(subject + body));
    for (const QString& part : inSubject)
        QVERIFY2(subject.contains(part), qPrintable(subject + " lacks " + part));
    for (const QString& part : inBody + QStringList{"親愛的陳大文家長：", "家長：陳太"})
        QVERIFY2(body.contains(part), qPrintable(body + "\nlacks " + part));
    QCOMPARE(MailStore().logEntries()[0].subject, subject);
}

QTEST_GUILESS_MAIN(TestMailSend)
#include "Tst_mailsend.moc"

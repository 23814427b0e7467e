#include "Mailpassword.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QInputDialog>
#include <QLineEdit>

namespace {

const char* const Service = "velmo-mail";
QString sessionAccount;
QString sessionPassword;
bool keyringUsed = true;

// Runs a keychain job to its end; false where no keyring answers.
bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

QString keyringPassword(const QString& account) {
    if (!keyringUsed)
        return QString();
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(account);
    return runJob(job) ? job.textData() : QString();
}

} // namespace

void RememberMailPassword(const QString& account, const QString& password) {
    sessionAccount = account;
    sessionPassword = password;
    if (!keyringUsed || account.isEmpty())
        return;
    QKeychain::WritePasswordJob job(Service);
    job.setKey(account);
    job.setTextData(password);
    runJob(job); // without a keyring the session keeps it
}

QString MailPassword(const QString& account, QWidget* owner) {
    if (account.isEmpty())
        return QString();
    if (sessionAccount == account && !sessionPassword.isEmpty())
        return sessionPassword;
    QString password = keyringPassword(account);
    if (password.isEmpty()) {
        bool ok = false;
        password = QInputDialog::getText(owner, "郵件伺服器密碼",
                                         QString("請輸入帳戶「%1」的密碼:").arg(account),
                                         QLineEdit::Password, QString(), &ok);
        if (!ok)
            return QString();
    }
    sessionAccount = account;
    sessionPassword = password;
    return password;
}

void ForgetMailPasswordForTest(bool useKeyring) {
    sessionAccount.clear();
    sessionPassword.clear();
    keyringUsed = useKeyring;
}

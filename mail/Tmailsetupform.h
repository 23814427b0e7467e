// The outgoing mail server: server, port, account, password, sender, the
// pause between messages and how the connection is secured, with a
// connection test. The password goes to the keyring (or the session),
// never to the database. Direct sending through a DNS server is shown but
// not offered: mail servers today refuse it.
#pragma once

#include "Mailstore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TMailSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TMailSetupForm(QWidget* owner);

    QLineEdit* smtpServer;
    QLineEdit* port;
    QLineEdit* username;
    QLineEdit* password;
    QLineEdit* sender;
    QSpinBox* delay;
    QComboBox* tls;
    QLineEdit* dns;
    QPushButton* testButton;
    QPushButton* okButton;

    void testButtonClick();
    void okButtonClick();

private:
    void fillForm();
    // The typed settings; false with a message when one is not usable.
    bool typedSetup(MailSetup& setup);
};

// The choices of the security box, in MailTls order.
const QStringList& MailTlsChoices();

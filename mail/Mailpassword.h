// The mail server's password: kept in the desktop's keyring where one
// runs, else only for this session, asked for once. It never reaches the
// database or its backups.
#pragma once

#include <QString>

class QWidget;

// Keeps the password for the session and, where a keyring runs, there.
void RememberMailPassword(const QString& account, const QString& password);
// The password for the account: the session's, else the keyring's, else
// asked for once (empty when the question is cancelled). An account
// without a name needs none.
QString MailPassword(const QString& account, QWidget* owner);
// Tests: forget the session's password, and leave the keyring alone.
void ForgetMailPasswordForTest(bool useKeyring);

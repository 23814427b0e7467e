// The test mail server (smtpsink.py, python3-aiosmtpd) for the mail tests:
// started on a free port of 127.0.0.1, stopped by stop() or at the end.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

class SmtpSink {
public:
    SmtpSink() {
        const QString python =
            QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QString("python3");
        process_.start(python, {QString(VELMO_SMTPSINK), inbox_.path()});
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(20000))
            port_ = process_.readLine().trimmed().toInt();
        if (port_ == 0)
            qWarning("the test mail server did not start: %s",
                     process_.readAllStandardError().constData());
    }
    ~SmtpSink() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    int port() const { return port_; }
    // The messages received, in order of arrival.
    QVector<QJsonObject> messages() const {
        QVector<QJsonObject> out;
        for (int n = 1;; ++n) {
            QFile f(QDir(inbox_.path()).filePath(QString("%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return out;
            out << QJsonDocument::fromJson(f.readAll()).object();
        }
    }

private:
    QTemporaryDir inbox_;
    QProcess process_;
    int port_ = 0;
};

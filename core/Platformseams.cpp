#include "Platformseams.h"

#include "Desktopopen.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace {
std::function<bool(const QString&)> openHandler;
std::function<void()> beepHandler;
std::function<void(int)> endHandler;

// The desktop's open command (xdg-open), started and left to run. False
// when it is not installed or cannot start; when it ends reporting that
// nothing opens the file, whenNotOpened runs then.
bool launchDesktopOpen(const QString& path, std::function<void()> whenNotOpened) {
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty())
        return false;
    auto* process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, whenNotOpened](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && whenNotOpened)
                             whenNotOpened();
                     });
    process->start(opener, {path});
    if (!process->waitForStarted()) {
        process->disconnect();
        process->deleteLater();
        return false;
    }
    return true;
}

} // namespace

bool OpenWithDesktop(const QString& path) {
    return OpenWithDesktopOr(path, {});
}

bool OpenWithDesktopOr(const QString& path, std::function<void()> whenNotOpened) {
    const bool opened = openHandler ? openHandler(path) : launchDesktopOpen(path, whenNotOpened);
    if (!opened && whenNotOpened)
        whenNotOpened();
    return opened;
}

void SetOpenHandlerForTest(std::function<void(const QString&)> handler) {
    if (!handler) {
        openHandler = nullptr;
        return;
    }
    openHandler = [handler = std::move(handler)](const QString& path) {
        handler(path);
        return true;
    };
}

void SetOpenResultHandlerForTest(std::function<bool(const QString&)> handler) {
    openHandler = std::move(handler);
}

void Beep() {
    if (beepHandler)
        beepHandler();
    else
        QApplication::beep();
}

void SetBeepHandlerForTest(std::function<void()> handler) {
    beepHandler = std::move(handler);
}

void EndProcess(int code) {
    if (endHandler) {
        endHandler(code);
        return;
    }
    std::exit(code);
}

void SetEndProcessHandlerForTest(std::function<void(int)> handler) {
    endHandler = std::move(handler);
}

#include "Platformseams.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace {
std::function<bool(const QString&)> openHandler;

// How long the desktop's open command is waited for: it reports a missing
// handler at once, while a browser it starts may keep it running.
constexpr int LauncherAnswerMs = 2500;

// The desktop's open command (xdg-open). False when it is not installed,
// cannot start, or ends reporting that nothing opens the file.
bool launchDesktopOpen(const QString& path) {
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty())
        return false;
    auto* process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(opener, {path});
    if (!process->waitForStarted()) {
        process->deleteLater();
        return false;
    }
    if (process->waitForFinished(LauncherAnswerMs)) {
        const bool opened =
            process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        process->deleteLater();
        return opened;
    }
    // Still running: the program it started keeps it; it is tidied up when
    // it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}
std::function<void()> beepHandler;
std::function<void(int)> endHandler;
} // namespace

bool OpenWithDesktop(const QString& path) {
    if (openHandler)
        return openHandler(path);
    return launchDesktopOpen(path);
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

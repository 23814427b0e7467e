#include "Platformseams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>

namespace {
std::function<void(const QString&)> openHandler;
std::function<void()> beepHandler;
std::function<void(int)> endHandler;
} // namespace

void OpenWithDesktop(const QString& path) {
    if (openHandler) {
        openHandler(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenHandlerForTest(std::function<void(const QString&)> handler) {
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

#include "Platformseams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStorageInfo>
#include <QUrl>

#include <cstdlib>

namespace {
dbDateTime fixedClock = 0;
std::function<void(const QString&)> openHandler;
std::function<void()> beepHandler;
std::function<void(int)> endHandler;
qint64 fixedFreeSpace = -1;
} // namespace

QDateTime Now() {
    if (fixedClock > 0)
        return QDateTime::fromSecsSinceEpoch(fixedClock);
    return QDateTime::currentDateTime();
}

dbDateTime NowStamp() { return Now().toSecsSinceEpoch(); }

void SetClockForTest(dbDateTime stamp) { fixedClock = stamp; }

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

void SetBeepHandlerForTest(std::function<void()> handler) { beepHandler = std::move(handler); }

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

qint64 FreeDiskSpace(const QString& folder) {
    if (fixedFreeSpace >= 0)
        return fixedFreeSpace;
    QStorageInfo info(folder);
    return info.isValid() ? info.bytesAvailable() : 0;
}

void SetFreeSpaceForTest(qint64 bytes) { fixedFreeSpace = bytes; }

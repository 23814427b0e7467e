// The program's contacts with the desktop and the machine, one function
// each, so that tests can fix or observe them:
//   - the clock:         Now(), NowStamp(); tests call SetClockForTest(stamp)
//                        to freeze it (0 restores the real clock);
//   - the open action:   OpenWithDesktop(path); tests install a recorder with
//                        SetOpenHandlerForTest and see every path opened;
//   - the beep:          Beep(); SetBeepHandlerForTest counts beeps;
//   - ending the process: EndProcess(code); SetEndProcessHandlerForTest
//                        records the call instead of exiting;
//   - free disk space:   FreeDiskSpace(folder); SetFreeSpaceForTest(bytes)
//                        fixes the answer (-1 restores the real figure).
#pragma once

#include "Records.h"

#include <QDateTime>
#include <QString>
#include <functional>

QDateTime Now();
dbDateTime NowStamp();
void SetClockForTest(dbDateTime stamp);

void OpenWithDesktop(const QString& path);
void SetOpenHandlerForTest(std::function<void(const QString&)> handler);

void Beep();
void SetBeepHandlerForTest(std::function<void()> handler);

void EndProcess(int code);
void SetEndProcessHandlerForTest(std::function<void(int)> handler);

qint64 FreeDiskSpace(const QString& folder);
void SetFreeSpaceForTest(qint64 bytes);

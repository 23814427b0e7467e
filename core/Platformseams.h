// The program's contacts with the desktop and the machine, one function
// each, so that tests can fix or observe them:
//   - the clock and free disk space: Clock.h (they need no desktop);
//   - the open action:   OpenWithDesktop(path); tests install a recorder with
//                        SetOpenHandlerForTest and see every path opened;
//   - the beep:          Beep(); SetBeepHandlerForTest counts beeps;
//   - ending the process: EndProcess(code); SetEndProcessHandlerForTest
//                        records the call instead of exiting.
#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QString>
#include <functional>

void OpenWithDesktop(const QString& path);
void SetOpenHandlerForTest(std::function<void(const QString&)> handler);

void Beep();
void SetBeepHandlerForTest(std::function<void()> handler);

void EndProcess(int code);
void SetEndProcessHandlerForTest(std::function<void(int)> handler);

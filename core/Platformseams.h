// The program's contacts with the desktop and the machine, one function
// each, so that tests can fix or observe them:
//   - the clock and free disk space: Clock.h (they need no desktop);
//   - the open action:   OpenWithDesktop(path), false when no program could
//                        be started for it; tests install a recorder with
//                        SetOpenHandlerForTest and see every path opened, or
//                        decide the outcome with SetOpenResultHandlerForTest;
//   - the beep:          Beep(); SetBeepHandlerForTest counts beeps;
//   - ending the process: EndProcess(code); SetEndProcessHandlerForTest
//                        records the call instead of exiting.
#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QString>
#include <functional>

bool OpenWithDesktop(const QString& path);
// A recorder: every path counts as opened.
void SetOpenHandlerForTest(std::function<void(const QString&)> handler);
// A launcher stand-in that tells whether the path was opened.
void SetOpenResultHandlerForTest(std::function<bool(const QString&)> handler);

void Beep();
void SetBeepHandlerForTest(std::function<void()> handler);

void EndProcess(int code);
void SetEndProcessHandlerForTest(std::function<void(int)> handler);

// Opening a file with the desktop's program when the answer may come late:
// the desktop's open command can take seconds to find that no program
// opens a file. whenNotOpened runs once it is known that nothing opened
// it: at once when the command is missing or the test launcher refuses,
// else when the command ends reporting failure.
#pragma once

#include <QString>
#include <functional>

// False when it is already known that nothing opened the path.
bool OpenWithDesktopOr(const QString& path, std::function<void()> whenNotOpened);

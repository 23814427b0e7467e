// A file written whole or not at all: the bytes go into a temporary file
// beside the target, which is renamed into its place only when every byte
// is written, so a full disk or a crash never leaves half a file under the
// target's name.
#pragma once

#include <QByteArray>
#include <QString>

// False with the reason (the system's words) when the file cannot be written.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Database files that are not a database or are damaged, made from a real
// database of the program, for the start-up tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct DamagedFile {
    const char* name;
    QByteArray bytes;
};

// A database of the program with a few thousand students and lessons,
// spread over many pages; made once in a folder of its own.
QByteArray SoundDatabaseFile();
// The sound file damaged in every way the tests try.
std::vector<DamagedFile> DamagedFiles();
// Writes bytes to path; false when it could not.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadFileBytes(const QString& path);

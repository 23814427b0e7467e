// Shared helpers of the data layer's tests (no widget in them).
//
// FreshDatabase: each test function that touches records makes one; it
// closes the program's database, moves into a new empty folder and opens
// "Tavelin" there. Closing it puts the clock and the current folder back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class velmoDatabase;

class FreshDatabase {
public:
    FreshDatabase();
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Every row of every table of db except those named, as sorted texts, to
// compare two states of the records; ends the read.
QStringList StoredRows(velmoDatabase& db, const QStringList& except = {});
// The bytes of a file (empty when it cannot be read), and a file written.
QByteArray BytesOfFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);
// The hidden files in folder: temporaries and work files.
QStringList HiddenFilesIn(const QString& folder);

// Shared helpers of the data layer's tests (no widget in them).
//
// FreshDatabase: each test function that touches records makes one; it
// closes the program's database, moves into a new empty folder and opens
// "Tavelin" there. Closing it puts the clock and the current folder back.
#pragma once

#include <QString>
#include <QTemporaryDir>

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

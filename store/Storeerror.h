// Database faults as the user reads them. Every fault the database reports
// while the store works becomes a velmoError whose first line names the
// cause in the user's words (another program holds the database, the disk
// is full, the file or folder cannot be written, the file is damaged); the
// database's own text follows on a second line for whoever reports it.
#pragma once

#include "Velmoerror.h"

#include <QString>

#include <exception>

enum class DatabaseFault { Busy, DiskFull, ReadOnly, Damaged, InUse, Duplicate, Other };

// The kind of fault behind an SQLite result code (primary or extended).
DatabaseFault FaultOfSqliteCode(int code);

// The message shown for a fault: the cause, then the technical text on a
// second line (left out when empty).
QString DatabaseFaultMessage(DatabaseFault fault, const QString& technical);

// Rethrows the exception being handled as a velmoError with a clear
// message when it is a database fault; anything else is rethrown as it is.
[[noreturn]] void RethrowAsStoreError(std::exception_ptr error);

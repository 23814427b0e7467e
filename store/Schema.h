// How each record is laid out in its SQLite table: the columns in stored
// order with their SQL definitions, and how a record is bound to and read
// from a statement. Arrays (Course.students, ClassTake.attendances) live
// in child rows and are read and written by the cursor, not as columns.
#pragma once

#include "Records.h"

#include "Velmostatement.h"

#include <functional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

template <typename T> struct FieldSpec {
    std::string name;
    std::string definition; // SQL type, constraints and default
    std::function<void(velmoStatement&, int, const T&)> bind;
    std::function<void(velmoStatement&, int, T&)> read;
};

// Table<T>::name and Table<T>::fields() for each record.
template <typename T> struct Table;

#define VELMO_TABLE(T)                                                                             \
    template <> struct Table<T> {                                                                  \
        static constexpr const char* name = #T;                                                    \
        static const std::vector<FieldSpec<T>>& fields();                                          \
    };

VELMO_TABLE(Student)
VELMO_TABLE(Teacher)
VELMO_TABLE(Course)
VELMO_TABLE(ClassTake)
VELMO_TABLE(Attendance)
VELMO_TABLE(BackupRecord)
VELMO_TABLE(PrintPreviewSetup)
VELMO_TABLE(Mail)
VELMO_TABLE(MailSetup)
VELMO_TABLE(Payment)
#undef VELMO_TABLE

namespace Schema {

// The schema number kept in PRAGMA user_version. Raise it with every
// change of a table's or an index's definition, and add the step that
// brings a file of the version before to it.
constexpr int Version = 4;

// The record tables plus the helper tables, as "CREATE TABLE" texts.
struct TableDefinition {
    std::string name;
    std::vector<std::string> columns; // column names, stored order
    std::string createSql;            // CREATE TABLE statement
};
std::vector<TableDefinition> tables();
std::vector<std::string> indexes(); // CREATE INDEX IF NOT EXISTS statements

// Every lesson keeps the count of its attendance records in
// ClassTake.attendances, so that the summaries read the lessons of a range
// and not every attendance of it. The database keeps the count itself:
// these triggers add and take away one as an attendance is recorded,
// deleted or moved to another lesson, whoever writes it.
struct TriggerDefinition {
    std::string name;
    std::string createSql; // CREATE TRIGGER IF NOT EXISTS statement
};
std::vector<TriggerDefinition> triggers();
// Whether a trigger of that name is one of the database's own.
bool isOwnTrigger(const std::string& name);
// Sets every lesson's count from its attendance records. Bulk copies,
// which insert rows with the triggers dropped, end with it.
void recountAttendances(SQLite::Database& db);
// The statement that sets the count of every lesson with attendance
// records from them (a server's upgrade runs it too).
extern const char* const CountAttendancesSql;
// Drops the counting triggers before a bulk copy; the creation pass of
// apply() or createTriggers() makes them again.
void dropTriggers(SQLite::Database& db);
void createTriggers(SQLite::Database& db);

// One numbered upgrade: brings a file of version - 1 to version. Each runs
// in a transaction of its own with foreign keys checked before its commit.
struct Step {
    int version;
    void (*run)(SQLite::Database& db);
};
const std::vector<Step>& steps();

// Brings a database to Version: runs every step above the stored version,
// each in its own transaction, then creates any table or index still
// missing. A file at Version keeps its tables as they are, so a column
// this build does not describe is never dropped. A file of a later
// version is refused by the caller before this runs.
void apply(SQLite::Database& db);

// A digest of every table and index definition; a test pins it to Version,
// so a definition cannot change without a new version and step.
std::string fingerprint();

// Text helpers used by the cursors.
std::string columnList(const std::string& table, const std::vector<std::string>& names);

} // namespace Schema

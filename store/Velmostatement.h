// One statement of the store with its parameters and its rows, the same on
// both engines: a database file (SQLite) or a centre's server
// (PostgreSQL). The store's subjects write one statement text with "?"
// (or "?N") parameters; on a server the text is sent with "$N" in their
// place and every value travels as a parameter, never pasted into it.
//
//   velmoStatement s = db.query("SELECT oid, id FROM Student WHERE id > ?", {10});
//   while (s.executeStep())
//       use(s.getColumn(0).getInt64(), s.getColumn(1).getInt());
#pragma once

#include <QString>

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ServerConnection;
struct pg_result;
struct sqlite3_stmt;

// One value of the current row. On a file it reads the prepared
// statement's row directly: a list of years of records reads millions of
// values, so a value costs no more than the engine's own reading.
class velmoColumn {
public:
    velmoColumn(sqlite3_stmt* lite, int index) : lite_(lite), index_(index) {}
    velmoColumn(pg_result* rows, int row, int index) : rows_(rows), row_(row), index_(index) {}

    bool isNull() const;
    bool isInteger() const;
    bool isFloat() const;
    int64_t getInt64() const;
    int getInt() const;
    double getDouble() const;
    std::string getString() const;
    // The text as UTF-8, valid while the row is current; "" for NULL.
    const char* getText() const;
    int getBytes() const;

private:
    sqlite3_stmt* lite_ = nullptr;
    pg_result* rows_ = nullptr;
    int row_ = 0;
    int index_ = 0;
};

class velmoStatement {
public:
    velmoStatement(SQLite::Database& db, const std::string& sql);
    velmoStatement(ServerConnection& server, const std::string& sql);
    ~velmoStatement();
    velmoStatement(velmoStatement&& other) noexcept;
    velmoStatement& operator=(velmoStatement&&) = delete;
    velmoStatement(const velmoStatement&) = delete;
    velmoStatement& operator=(const velmoStatement&) = delete;

    // Parameters, 1-based, kept over reset().
    void bind(int n);
    void bind(int n, int value) { bind(n, static_cast<int64_t>(value)); }
    void bind(int n, int64_t value);
    void bind(int n, double value);
    void bind(int n, const std::string& value);

    // Steps to the next row; false when there is none.
    bool executeStep();
    // Runs a statement that returns no rows; the changed row count.
    int exec();
    // Makes the statement ready to run again with the same parameters.
    void reset();

    velmoColumn getColumn(int index);
    int getColumnCount() const;

private:
    void runOnServer();
    void clearRows();

    std::unique_ptr<SQLite::Statement> lite_;
    sqlite3_stmt* liteRows_ = nullptr; // lite_'s prepared statement, for reading values
    ServerConnection* server_ = nullptr;
    std::string serverSql_;
    std::vector<std::optional<std::string>> params_;
    pg_result* rows_ = nullptr;
    int row_ = -1;
    int rowCount_ = 0;
};

// The statement text with "?" and "?N" parameters as "$N"; marks inside
// quoted texts and names are left as they are.
std::string ServerParameterMarks(const std::string& sql);

// A text column as a QString (UTF-8); "" for NULL.
QString columnText(velmoStatement& s, int index);

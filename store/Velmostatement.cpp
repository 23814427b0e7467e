#include "Velmostatement.h"

#include "Serverconnection.h"

#include <SQLiteCpp/Database.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstring>

namespace {

// The server's type identifiers of the number columns.
constexpr Oid Int2Type = 21;
constexpr Oid Int4Type = 23;
constexpr Oid Int8Type = 20;
constexpr Oid Float4Type = 700;
constexpr Oid Float8Type = 701;
constexpr Oid NumericType = 1700;
constexpr Oid BoolType = 16;

// The place of parameter n (1-based), made when the list is shorter.
std::optional<std::string>& slot(std::vector<std::optional<std::string>>& params, int n) {
    if (params.size() < static_cast<size_t>(n))
        params.resize(n);
    return params[n - 1];
}

template <typename N> N parsed(const char* text) {
    N out{};
    std::from_chars(text, text + std::strlen(text), out);
    return out;
}

} // namespace

// ---- the column ------------------------------------------------------------

bool velmoColumn::isNull() const {
    return lite_ ? sqlite3_column_type(lite_, index_) == SQLITE_NULL
                 : PQgetisnull(rows_, row_, index_) != 0;
}

bool velmoColumn::isInteger() const {
    if (lite_)
        return sqlite3_column_type(lite_, index_) == SQLITE_INTEGER;
    if (isNull())
        return false;
    const Oid type = PQftype(rows_, index_);
    if (type == NumericType)
        return std::strchr(PQgetvalue(rows_, row_, index_), '.') == nullptr;
    return type == Int2Type || type == Int4Type || type == Int8Type || type == BoolType;
}

bool velmoColumn::isFloat() const {
    if (lite_)
        return sqlite3_column_type(lite_, index_) == SQLITE_FLOAT;
    if (isNull())
        return false;
    const Oid type = PQftype(rows_, index_);
    return type == Float4Type || type == Float8Type || (type == NumericType && !isInteger());
}

int64_t velmoColumn::getInt64() const {
    if (lite_)
        return sqlite3_column_int64(lite_, index_);
    if (isNull())
        return 0;
    const char* text = PQgetvalue(rows_, row_, index_);
    if (PQftype(rows_, index_) == BoolType)
        return text[0] == 't' ? 1 : 0;
    if (std::strchr(text, '.') || std::strchr(text, 'e'))
        return static_cast<int64_t>(parsed<double>(text));
    return parsed<int64_t>(text);
}

int velmoColumn::getInt() const {
    if (lite_)
        return sqlite3_column_int(lite_, index_);
    return static_cast<int>(getInt64());
}

double velmoColumn::getDouble() const {
    if (lite_)
        return sqlite3_column_double(lite_, index_);
    return isNull() ? 0.0 : parsed<double>(PQgetvalue(rows_, row_, index_));
}

std::string velmoColumn::getString() const {
    const char* text = getText();
    return std::string(text, static_cast<size_t>(getBytes()));
}

const char* velmoColumn::getText() const {
    if (lite_) {
        const unsigned char* text = sqlite3_column_text(lite_, index_);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    return isNull() ? "" : PQgetvalue(rows_, row_, index_);
}

int velmoColumn::getBytes() const {
    if (lite_)
        return sqlite3_column_bytes(lite_, index_);
    return isNull() ? 0 : PQgetlength(rows_, row_, index_);
}

// ---- the statement ---------------------------------------------------------

std::string ServerParameterMarks(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        size_t digits = i + 1;
        while (digits < sql.size() && sql[digits] >= '0' && sql[digits] <= '9')
            ++digits;
        if (digits > i + 1) {
            out += '$' + sql.substr(i + 1, digits - i - 1);
            i = digits - 1;
        } else {
            out += '$' + std::to_string(++next);
        }
    }
    return out;
}

velmoStatement::velmoStatement(SQLite::Database& db, const std::string& sql)
    : lite_(std::make_unique<SQLite::Statement>(db, sql)) {
    // The statement just prepared heads the connection's list of
    // statements; its text (the query up to its end) confirms it is this
    // one.
    sqlite3_stmt* newest = sqlite3_next_stmt(db.getHandle(), nullptr);
    const char* text = newest ? sqlite3_sql(newest) : nullptr;
    if (text && lite_->getQuery().compare(0, std::strlen(text), text) == 0)
        liteRows_ = newest;
}

velmoStatement::velmoStatement(ServerConnection& server, const std::string& sql)
    : server_(&server), serverSql_(ServerParameterMarks(sql)) {}

velmoStatement::velmoStatement(velmoStatement&& other) noexcept
    : lite_(std::move(other.lite_)), liteRows_(other.liteRows_), server_(other.server_),
      serverSql_(std::move(other.serverSql_)), params_(std::move(other.params_)),
      rows_(other.rows_), row_(other.row_), rowCount_(other.rowCount_) {
    other.rows_ = nullptr;
}

velmoStatement::~velmoStatement() {
    clearRows();
}

void velmoStatement::clearRows() {
    if (rows_)
        PQclear(rows_);
    rows_ = nullptr;
    row_ = -1;
    rowCount_ = 0;
}

void velmoStatement::bind(int n) {
    if (lite_)
        return lite_->bind(n);
    slot(params_, n) = std::nullopt;
}

void velmoStatement::bind(int n, int64_t value) {
    if (lite_)
        return lite_->bind(n, value);
    slot(params_, n) = std::to_string(value);
}

void velmoStatement::bind(int n, double value) {
    if (lite_)
        return lite_->bind(n, value);
    // The shortest text that reads back as the same double.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    slot(params_, n) = std::string(text, end);
}

void velmoStatement::bind(int n, const std::string& value) {
    if (lite_)
        return lite_->bind(n, value);
    slot(params_, n) = value;
}

void velmoStatement::runOnServer() {
    clearRows();
    rows_ = server_->run(serverSql_, params_);
    rowCount_ = PQntuples(rows_);
}

bool velmoStatement::executeStep() {
    if (lite_)
        return lite_->executeStep();
    if (!rows_)
        runOnServer();
    if (row_ + 1 >= rowCount_) {
        row_ = rowCount_;
        return false;
    }
    ++row_;
    return true;
}

int velmoStatement::exec() {
    if (lite_)
        return lite_->exec();
    runOnServer();
    const char* changed = PQcmdTuples(rows_);
    return changed && *changed ? parsed<int>(changed) : 0;
}

void velmoStatement::reset() {
    if (lite_)
        return lite_->reset();
    clearRows();
}

velmoColumn velmoStatement::getColumn(int index) {
    if (lite_) {
        if (!lite_->hasRow())
            throw SQLite::Exception("No row to get a column from.");
        if (index < 0 || index >= lite_->getColumnCount())
            throw SQLite::Exception("Column index out of range.");
        if (!liteRows_)
            throw SQLite::Exception("The statement's rows cannot be read.");
        return velmoColumn(liteRows_, index);
    }
    return velmoColumn(rows_, row_, index);
}

int velmoStatement::getColumnCount() const {
    if (lite_)
        return lite_->getColumnCount();
    // A file's statement knows its columns once prepared; a server's once
    // it has run, so it runs here when it has not yet (the statement is
    // never a constant object: only this reading is offered as one).
    if (!rows_)
        const_cast<velmoStatement*>(this)->runOnServer();
    return PQnfields(rows_);
}

QString columnText(velmoStatement& s, int index) {
    const velmoColumn c = s.getColumn(index);
    if (c.isNull())
        return QString("");
    return QString::fromUtf8(c.getText(), c.getBytes());
}

#include "Serverstatement.h"

#include "Serverconnection.h"
#include "Velmostatement.h"

#include <libpq-fe.h>

#include <cctype>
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

// Rows of a list come from the server in batches of this many, so that a
// result of years of records never sits in the desk's memory at once.
constexpr int BatchRows = 20000;

// Whether the statement is a plain reading, which a cursor can hold.
bool isReading(const std::string& sql) {
    size_t i = sql.find_first_not_of(" \t\n(");
    if (i == std::string::npos || sql.size() - i < 7)
        return false;
    std::string word = sql.substr(i, 7);
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "SELECT " || word == "SELECT\n";
}

template <typename N> N parsed(const char* text) {
    N out{};
    std::from_chars(text, text + std::strlen(text), out);
    return out;
}

} // namespace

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

ServerStatement::ServerStatement(ServerConnection& server, const std::string& sql)
    : server_(server), sql_(ServerParameterMarks(sql)), reading_(isReading(sql)) {}

ServerStatement::~ServerStatement() {
    try {
        clearRows();
    } catch (...) {
        // A cursor the server no longer has went with its transaction.
    }
}

void ServerStatement::clearRows() {
    if (rows_)
        PQclear(rows_);
    rows_ = nullptr;
    row_ = -1;
    rowCount_ = 0;
    closeCursor();
}

// A cursor read only in part is closed while its transaction still runs;
// one read to its end was closed as its last batch came.
void ServerStatement::closeCursor() {
    if (cursor_.empty())
        return;
    const std::string name = std::move(cursor_);
    cursor_.clear();
    if (cursorIsOpen())
        server_.exec("CLOSE " + name);
}

// Whether the cursor's transaction still runs (and the cursor with it).
bool ServerStatement::cursorIsOpen() const {
    return server_.inTransaction() && !server_.isBroken() &&
           server_.transactionMark() == cursorTransaction_;
}

// The place of parameter n (1-based), made when the list is shorter.
std::optional<std::string>& ServerStatement::slot(int n) {
    if (params_.size() < static_cast<size_t>(n))
        params_.resize(n);
    return params_[n - 1];
}

void ServerStatement::bindNull(int n) {
    slot(n) = std::nullopt;
}

void ServerStatement::bind(int n, int64_t value) {
    slot(n) = std::to_string(value);
}

void ServerStatement::bind(int n, double value) {
    // The shortest text that reads back as the same double.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    slot(n) = std::string(text, end);
}

void ServerStatement::bind(int n, const std::string& value) {
    slot(n) = value;
}

// A reading inside a transaction goes through a cursor of its own and
// comes in batches; anything else, or a reading outside a transaction
// (where a cursor would not outlive the statement), comes whole.
void ServerStatement::run() {
    clearRows();
    if (reading_ && server_.inTransaction()) {
        const std::string name = server_.newCursorName();
        PQclear(server_.run("DECLARE " + name + " NO SCROLL CURSOR FOR " + sql_, params_));
        cursor_ = name;
        cursorTransaction_ = server_.transactionMark();
        fetched_ = 0;
        fetchBatch();
        return;
    }
    rows_ = server_.run(sql_, params_);
    rowCount_ = PQntuples(rows_);
}

void ServerStatement::fetchBatch() {
    if (rows_)
        PQclear(rows_);
    rows_ = nullptr;
    rowCount_ = 0;
    row_ = -1;
    if (!cursorIsOpen()) {
        cursor_.clear();
        throw ServerFault("the transaction of a reading ended before all its rows were read",
                          "34000", server_.serverName(), false);
    }
    rows_ = server_.run("FETCH " + std::to_string(BatchRows) + " FROM " + cursor_, {});
    rowCount_ = PQntuples(rows_);
    if (rowCount_ < BatchRows) {
        // The last batch. A list that came in several batches is closed
        // at once; a short one is left for its transaction's end to
        // close, which saves a round trip on every small reading.
        if (fetched_ > 0)
            closeCursor();
        cursor_.clear();
    }
    fetched_ += rowCount_;
}

bool ServerStatement::step() {
    if (!rows_)
        run();
    if (row_ + 1 >= rowCount_ && !cursor_.empty() && rowCount_ == BatchRows)
        fetchBatch();
    if (row_ + 1 >= rowCount_) {
        row_ = rowCount_;
        return false;
    }
    ++row_;
    return true;
}

int ServerStatement::exec() {
    run();
    const char* changed = PQcmdTuples(rows_);
    return changed && *changed ? parsed<int>(changed) : 0;
}

int ServerStatement::columnCount() {
    if (!rows_)
        run();
    return PQnfields(rows_);
}

bool ServerStatement::isNull(int index) const {
    return PQgetisnull(rows_, row_, index) != 0;
}

bool ServerStatement::isInteger(int index) const {
    if (isNull(index))
        return false;
    const Oid type = PQftype(rows_, index);
    if (type == NumericType)
        return std::strchr(PQgetvalue(rows_, row_, index), '.') == nullptr;
    return type == Int2Type || type == Int4Type || type == Int8Type || type == BoolType;
}

bool ServerStatement::isFloat(int index) const {
    if (isNull(index))
        return false;
    const Oid type = PQftype(rows_, index);
    return type == Float4Type || type == Float8Type || (type == NumericType && !isInteger(index));
}

int64_t ServerStatement::int64At(int index) const {
    if (isNull(index))
        return 0;
    const char* text = PQgetvalue(rows_, row_, index);
    if (PQftype(rows_, index) == BoolType)
        return text[0] == 't' ? 1 : 0;
    if (std::strchr(text, '.') || std::strchr(text, 'e'))
        return static_cast<int64_t>(parsed<double>(text));
    return parsed<int64_t>(text);
}

double ServerStatement::doubleAt(int index) const {
    return isNull(index) ? 0.0 : parsed<double>(PQgetvalue(rows_, row_, index));
}

const char* ServerStatement::textAt(int index) const {
    return isNull(index) ? "" : PQgetvalue(rows_, row_, index);
}

int ServerStatement::bytesAt(int index) const {
    return isNull(index) ? 0 : PQgetlength(rows_, row_, index);
}

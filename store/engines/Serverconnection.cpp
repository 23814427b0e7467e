#include "Serverconnection.h"

#include <QFile>
#include <QTimeZone>

#include <libpq-fe.h>

#include <vector>

namespace {

QString technical(const char* text) {
    return QString::fromUtf8(text).trimmed();
}

const char* const LogInRefused = "拒絕登入: 使用者名稱或密碼不正確.";

// Why a connection could not be made, in the user's words.
QString refusalOf(const QString& server, const QString& detail) {
    QString cause;
    if (detail.contains("password") || detail.contains("authentication"))
        cause = "資料庫伺服器 " + server + " " + LogInRefused;
    else if (detail.contains("does not exist"))
        cause = "資料庫伺服器 " + server + " 上沒有這個資料庫或使用者.";
    else
        cause = "無法連接資料庫伺服器 " + server + ". 請檢查伺服器是否開啟及網絡是否連通.";
    return detail.isEmpty() ? cause : cause + "\n" + detail;
}

// One value in the server's text copy format.
void appendCopyValue(std::string& line, const std::optional<std::string>& value) {
    if (!value) {
        line += "\\N";
        return;
    }
    for (char c : *value) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

std::string ReadServerSettings(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::string();
    QStringList parts;
    for (const QString& line : QString::fromUtf8(in.readAll()).split('\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith('#'))
            parts << t;
    }
    return parts.join(' ').toStdString();
}

QString ServerSettingsExposure(const QString& file) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!(QFile::permissions(file) & others))
        return QString();
    return "伺服器設定檔 " + file +
           " 其他使用者也可以讀取或更改, 內裏的連線資料 (密碼) 並不安全, 程式不會使用它.\n"
           "請只讓這部電腦的使用者讀寫它: 在終端機執行\n"
           "    chmod 600 '" +
           file + "'\n然後再開啟程式.";
}

namespace {

struct LogIn {
    std::string login;
    std::string password;
};
LogIn& givenLogIn() {
    static LogIn given;
    return given;
}

} // namespace

void SetServerLogIn(const QString& login, const QString& password) {
    givenLogIn() = {login.toStdString(), password.toStdString()};
}

bool HasServerLogIn() {
    return !givenLogIn().login.empty();
}

bool IsLogInRefusal(const QString& reason) {
    return reason.section('\n', 0, 0).endsWith(QString::fromUtf8(LogInRefused));
}

bool NamesPassword(const std::string& connectionString) {
    bool named = false;
    if (PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
                named = true;
        PQconninfoFree(options);
    }
    return named;
}

ServerConnection::ServerConnection(std::string connectionString)
    : connectionString_(std::move(connectionString)), login_(givenLogIn().login),
      password_(givenLogIn().password) {}

ServerConnection::ServerConnection(std::string connectionString, const QString& login,
                                   const QString& password)
    : connectionString_(std::move(connectionString)), login_(login.toStdString()),
      password_(password.toStdString()) {}

ServerConnection::~ServerConnection() {
    if (conn_)
        PQfinish(conn_);
}

bool ServerConnection::open(QString* why) {
    if (conn_)
        PQfinish(conn_);
    // The desk's own string comes after these, so that it may set any of
    // them; a staff member's log-in comes last and names the role.
    std::vector<const char*> keys{"connect_timeout", "client_encoding", "fallback_application_name",
                                  "dbname"};
    std::vector<const char*> values{"5", "UTF8", "velmo", connectionString_.c_str()};
    if (!login_.empty()) {
        keys.insert(keys.end(), {"user", "password"});
        values.insert(values.end(), {login_.c_str(), password_.c_str()});
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    sessionValues_.clear();
    ++transactions_;
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        if (why)
            *why = refusalOf(serverName(), technical(PQerrorMessage(conn_)));
        PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    try {
        // Months and days are the desk's own; a record held by another
        // desk is waited for as long as on a file, then reported.
        const std::string zone = QTimeZone::systemTimeZoneId().toStdString();
        PQclear(run("SELECT set_config('TimeZone', $1, false), "
                    "set_config('lock_timeout', $2, false), "
                    "set_config('client_min_messages', 'warning', false), "
                    // Lists are read through cursors in batches
                    // (Serverstatement.cpp); planned for all their rows,
                    // as a whole result would be, not for the first few.
                    "set_config('cursor_tuple_fraction', '1', false)",
                    {zone.empty() ? std::string("UTC") : zone, std::string("3000")}));
    } catch (const ServerFault& e) {
        if (why)
            *why = refusalOf(serverName(), QString::fromUtf8(e.what()));
        PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    return true;
}

void ServerConnection::reconnect() {
    QString why;
    if (!open(&why))
        throw ServerFault(why.toStdString(), "08006", serverName(), true);
}

bool ServerConnection::isBroken() const {
    return !conn_ || PQstatus(conn_) != CONNECTION_OK;
}

// "host:port/database" as the settings file names them; the password is
// never part of it.
QString ServerConnection::serverName() const {
    QString host, port, database;
    if (PQconninfoOption* options = PQconninfoParse(connectionString_.c_str(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            const QString value = o->val ? QString::fromUtf8(o->val) : QString();
            if (qstrcmp(o->keyword, "host") == 0 ||
                (qstrcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()))
                host = value;
            else if (qstrcmp(o->keyword, "port") == 0)
                port = value;
            else if (qstrcmp(o->keyword, "dbname") == 0)
                database = value;
        }
        PQconninfoFree(options);
    }
    if (host.isEmpty() || host.startsWith('/'))
        host = "localhost";
    return host + ":" + (port.isEmpty() ? QString("5432") : port) +
           (database.isEmpty() ? QString() : "/" + database);
}

void ServerConnection::fail(pg_result* result, const std::string& what) {
    const char* field = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = field ? field : "";
    const char* tableField = result ? PQresultErrorField(result, PG_DIAG_TABLE_NAME) : nullptr;
    const std::string table = tableField ? tableField : "";
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty())
        message = conn_ ? PQerrorMessage(conn_) : what;
    if (result)
        PQclear(result);
    const bool lost = isBroken();
    throw ServerFault(message.empty() ? what : message,
                      state.empty() && lost ? std::string("08006") : state, serverName(), lost,
                      table);
}

pg_result* ServerConnection::run(const std::string& sql,
                                 const std::vector<std::optional<std::string>>& params) {
    if (!conn_)
        reconnect();
    noteTransaction();
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    pg_result* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, "the server did not answer");
    return result;
}

void ServerConnection::exec(const std::string& sql) {
    if (!conn_)
        reconnect();
    noteTransaction();
    pg_result* result = PQexec(conn_, sql.c_str());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, "the server did not answer");
    PQclear(result);
}

bool ServerConnection::takeNotices(const std::string& own) {
    if (!conn_ || PQconsumeInput(conn_) == 0 || isBroken())
        throw ServerFault("the connection for notices was lost", "08006", serverName(), true);
    bool heard = false;
    while (PGnotify* notice = PQnotifies(conn_)) {
        if (own != notice->extra)
            heard = true;
        PQfreemem(notice);
    }
    return heard;
}

std::optional<std::string> ServerConnection::value(const std::string& sql) {
    pg_result* result = run(sql, {});
    std::optional<std::string> out;
    if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0))
        out = PQgetvalue(result, 0, 0);
    PQclear(result);
    return out;
}

void ServerConnection::copyIn(const std::string& table, const std::vector<std::string>& columns,
                              const std::vector<std::vector<std::optional<std::string>>>& rows) {
    std::string names;
    for (const auto& c : columns)
        names += (names.empty() ? "" : ", ") + c;
    noteTransaction();
    pg_result* start = PQexec(conn_, ("COPY " + table + "(" + names + ") FROM STDIN").c_str());
    if (!start || PQresultStatus(start) != PGRES_COPY_IN)
        fail(start, "the server refused the copy");
    PQclear(start);
    std::string block;
    const auto flush = [&] {
        if (!block.empty() &&
            PQputCopyData(conn_, block.data(), static_cast<int>(block.size())) != 1)
            fail(nullptr, "the copy was cut off");
        block.clear();
    };
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                block += '\t';
            appendCopyValue(block, row[i]);
        }
        block += '\n';
        if (block.size() > (1 << 16))
            flush();
    }
    flush();
    if (PQputCopyEnd(conn_, nullptr) != 1)
        fail(nullptr, "the copy was cut off");
    pg_result* end = PQgetResult(conn_);
    const bool done = end && PQresultStatus(end) == PGRES_COMMAND_OK;
    if (!done)
        fail(end, "the server refused the copied rows");
    PQclear(end);
    while (pg_result* rest = PQgetResult(conn_))
        PQclear(rest);
}

// A statement sent while no transaction is open may begin one: from
// then on it is another transaction than any before.
void ServerConnection::noteTransaction() {
    if (!inTransaction())
        ++transactions_;
}

std::string ServerConnection::newCursorName() {
    return "velmo_rows_" + std::to_string(++cursors_);
}

bool ServerConnection::inTransaction() const {
    if (!conn_)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void ServerConnection::abandon() {
    if (!conn_)
        return;
    if (PQstatus(conn_) != CONNECTION_OK)
        return;
    if (inTransaction())
        PQclear(PQexec(conn_, "ROLLBACK"));
}

void ServerConnection::setSessionValues(
    const std::vector<std::pair<std::string, std::string>>& values) {
    if (values == sessionValues_ && !isBroken())
        return;
    std::string sql = "SELECT ";
    std::vector<std::optional<std::string>> params;
    for (const auto& [name, value] : values) {
        sql += (params.empty() ? "" : ", ") + std::string("set_config($") +
               std::to_string(params.size() + 1) + ", $" + std::to_string(params.size() + 2) +
               ", false)";
        params.emplace_back(name);
        params.emplace_back(value);
    }
    PQclear(run(sql, params));
    sessionValues_ = values;
}

std::string ServerConnection::encryptedPassword(const std::string& role,
                                                const std::string& password) {
    if (!conn_)
        reconnect();
    char* made = PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), "scram-sha-256");
    if (!made)
        fail(nullptr, "the password could not be encrypted");
    std::string out(made);
    PQfreemem(made);
    return out;
}

std::string ServerConnection::quotedName(const std::string& name) {
    if (!conn_)
        reconnect();
    char* q = PQescapeIdentifier(conn_, name.c_str(), name.size());
    if (!q)
        fail(nullptr, "a name could not be quoted");
    std::string out(q);
    PQfreemem(q);
    return out;
}

std::string ServerConnection::quotedText(const std::string& text) {
    if (!conn_)
        reconnect();
    char* q = PQescapeLiteral(conn_, text.c_str(), text.size());
    if (!q)
        fail(nullptr, "a text could not be quoted");
    std::string out(q);
    PQfreemem(q);
    return out;
}

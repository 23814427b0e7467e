// The connection to a centre's PostgreSQL server. The data folder names
// the server in a small settings file (ServerSettingsFile): one libpq
// connection string, lines starting with "#" ignored. Every fault the
// server or the network reports is thrown as a ServerFault carrying the
// server's SQLSTATE, so that the store can name the cause in the user's
// words (Storeerror.h).
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// The settings file in the data folder that puts the desk on a server.
inline const char* const ServerSettingsFile = "velmo-server.conf";

// Reads the connection string from a settings file; empty when the file
// holds none.
std::string ReadServerSettings(const QString& file);
// Why the settings file may not be used: it holds a password and is
// readable or writable by users other than the desk's own (chmod 600 is
// the fix it names). Empty when only its owner may read it.
QString ServerSettingsExposure(const QString& file);

// The staff member's login name and password a desk connects with when
// staff accounts are on (the settings file then holds no password); empty
// to connect as the settings file says.
void SetServerLogIn(const QString& login, const QString& password);
// Whether a log-in was given (SetServerLogIn with a login name).
bool HasServerLogIn();
// Whether a connection string names a password itself.
// Whether a connection's refusal (ServerConnection::open's reason) was the
// server turning the login name or password down.
bool IsLogInRefusal(const QString& reason);
bool NamesPassword(const std::string& connectionString);

class ServerFault : public std::runtime_error {
public:
    ServerFault(const std::string& what, std::string sqlState, QString server, bool connectionLost,
                std::string table = std::string())
        : std::runtime_error(what), sqlState_(std::move(sqlState)), server_(std::move(server)),
          connectionLost_(connectionLost), table_(std::move(table)) {}
    const std::string& sqlState() const { return sqlState_; }
    const QString& server() const { return server_; }
    bool connectionLost() const { return connectionLost_; }
    // The table the server named in its refusal; empty when it named none.
    const std::string& table() const { return table_; }

private:
    std::string sqlState_;
    QString server_;
    bool connectionLost_;
    std::string table_;
};

class ServerConnection {
public:
    // Connects with the string as it is, or as the log-in set by
    // SetServerLogIn when there is one.
    explicit ServerConnection(std::string connectionString);
    // Connects as this login role with this password instead.
    ServerConnection(std::string connectionString, const QString& login, const QString& password);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Connects; false with the reason in Chinese, naming the server.
    bool open(QString* why);
    // Connects again after the connection was lost; throws a ServerFault
    // naming the server when it still cannot.
    void reconnect();
    bool isBroken() const;
    // "host:port/database", for messages.
    QString serverName() const;

    // Runs a statement with text parameters (std::nullopt = NULL); the
    // result belongs to the caller (PQclear). Throws a ServerFault.
    pg_result* run(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    // Runs statements without parameters and without rows.
    void exec(const std::string& sql);
    // Runs a statement without parameters that returns one value, or
    // std::nullopt.
    std::optional<std::string> value(const std::string& sql);

    // Copies rows into a table in the server's text copy format; each row
    // a vector of values (std::nullopt = NULL).
    void copyIn(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<std::optional<std::string>>>& rows);

    // Whether a notice came (LISTEN given before) since the last call from
    // another desk than the one marked `own`; throws a ServerFault when
    // the connection is lost.
    bool takeNotices(const std::string& own);

    // A cursor name not used before on this connection.
    std::string newCursorName();
    // Which transaction of the connection is open: the same number while
    // the same transaction runs, another once it ended and another began.
    unsigned long long transactionMark() const { return transactions_; }

    bool inTransaction() const;
    // Ends whatever transaction is open by rolling it back; never throws.
    void abandon();

    // Sets the session's settings the trail reads (who acts, the owner who
    // allows it, the computer), sending them only when they changed since
    // the last time on this connection.
    void setSessionValues(const std::vector<std::pair<std::string, std::string>>& values);
    // The password as the server keeps it (a SCRAM verifier), made here so
    // that the password itself never travels.
    std::string encryptedPassword(const std::string& role, const std::string& password);
    // An identifier or a literal quoted for a statement.
    std::string quotedName(const std::string& name);
    std::string quotedText(const std::string& text);
    // The connection string this connection was made with.
    const std::string& connectionString() const { return connectionString_; }

private:
    [[noreturn]] void fail(pg_result* result, const std::string& what);
    void noteTransaction();

    std::string connectionString_;
    std::string login_;
    std::string password_;
    std::vector<std::pair<std::string, std::string>> sessionValues_;
    pg_conn* conn_ = nullptr;
    unsigned long long cursors_ = 0;
    unsigned long long transactions_ = 0;
};

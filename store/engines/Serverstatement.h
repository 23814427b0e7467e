// A statement of a centre's server: its text with "$N" parameters, every
// value sent as a text parameter. A reading inside a transaction fetches
// its rows in batches through a cursor; any other statement's rows come
// whole when it runs.
#pragma once

#include "Engine.h"

#include <optional>
#include <vector>

class ServerConnection;
struct pg_result;

class ServerStatement : public EngineStatement {
public:
    ServerStatement(ServerConnection& server, const std::string& sql);
    ~ServerStatement() override;
    ServerStatement(const ServerStatement&) = delete;
    ServerStatement& operator=(const ServerStatement&) = delete;

    void bindNull(int n) override;
    void bind(int n, int64_t value) override;
    void bind(int n, double value) override;
    void bind(int n, const std::string& value) override;

    bool step() override;
    int exec() override;
    void reset() override { clearRows(); }
    int columnCount() override;
    void checkColumn(int) override {}

    bool isNull(int index) const override;
    bool isInteger(int index) const override;
    bool isFloat(int index) const override;
    int64_t int64At(int index) const override;
    int intAt(int index) const override { return static_cast<int>(int64At(index)); }
    double doubleAt(int index) const override;
    const char* textAt(int index) const override;
    int bytesAt(int index) const override;

private:
    void run();
    void fetchBatch();
    void clearRows();
    void closeCursor();
    bool cursorIsOpen() const;
    std::optional<std::string>& slot(int n);

    ServerConnection& server_;
    std::string sql_;
    std::vector<std::optional<std::string>> params_;
    bool reading_ = false;
    // The cursor still open on the server; empty when there is none.
    std::string cursor_;
    unsigned long long cursorTransaction_ = 0;
    long long fetched_ = 0;
    pg_result* rows_ = nullptr;
    int row_ = -1;
    int rowCount_ = 0;
};

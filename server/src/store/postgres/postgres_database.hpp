#pragma once
// PostgreSQL driver: a bounded pool of libpq connections to one database, behind the same interface
// as the SQLite driver, so that the same features and migrations run on both. Where the dialects
// differ the driver hides it:
//  - migrations: {{ID}} becomes BIGSERIAL, INTEGER / REAL / BLOB take SQLite's widths;
//  - a write transaction takes one database-wide lock at once, as SQLite's BEGIN IMMEDIATE does,
//    so that check-then-write sequences behave the same across every server process;
//  - a statement that fails inside a transaction (a constraint) leaves the transaction usable;
//  - booleans read as 0/1, parameters without a type in their context take their value's type.
// A lost connection raises store::Unavailable; the pool drops dead connections and reconnects
// when the server answers again.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace zn::store::postgres {

class PgConnection;

class PostgresDatabase final : public Database {
public:
    // Connects once at once, so that a wrong address fails at start-up.
    PostgresDatabase(std::string url, int pool_size);
    ~PostgresDatabase() override;

    Lease acquire() override;
    std::string_view dialect() const override { return "postgres"; }
    bool available() const override;

    // Called by connections when a statement met a lost connection.
    void mark_unavailable();

protected:
    void release(Connection* c) override;

private:
    PgConnection* connect_new();  // throws Unavailable

    std::string url_;
    int max_;
    int created_ = 0;
    std::vector<PgConnection*> idle_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool available_ = true;
    bool connect_failed_ = false;  // the last connection attempt failed, at last_failure_
    std::chrono::steady_clock::time_point last_failure_{};
};

// One connection, usable without the pool (tests, tools). Throws Unavailable when it cannot connect.
std::unique_ptr<Connection> connect(const std::string& url);

}  // namespace zn::store::postgres

#pragma once
// One libpq session implementing store::Connection (see postgres_database.hpp for what it hides).
#include <map>
#include <optional>
#include <string>

#include "store/database.hpp"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace zn::store::postgres {

class PostgresDatabase;

class PgConnection final : public Connection {
public:
    // Opens a session; throws Unavailable when the server cannot be reached.
    PgConnection(const std::string& url, PostgresDatabase* owner);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    Result query(std::string_view sql, std::span<const Value> params) override;
    void execute_script(std::string_view sql) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    std::string_view dialect() const override { return "postgres"; }
    bool changed_elsewhere() override;

    // False once the session is known to be dead (it is then dropped, not pooled).
    bool usable();

private:
    struct Prepared {
        std::string name;
        std::shared_ptr<const std::vector<std::string>> columns;
    };

    const Prepared& prepare(std::string_view sql, std::span<const Value> params);
    Result read_result(PGresult* res, const Prepared& p);
    PGresult* execute(const Prepared& p, std::span<const Value> params);
    PGresult* execute_guarded(const Prepared& p, std::span<const Value> params);
    void simple(const char* sql);
    [[noreturn]] void fail(PGresult* res, std::string_view what);
    bool in_transaction() const;

    PGconn* conn_ = nullptr;
    PostgresDatabase* owner_ = nullptr;
    std::map<std::string, Prepared, std::less<>> statements_;
    // Statements whose parameters need a type from their values: 1, NULLs too (as text): 2.
    std::map<std::string, int, std::less<>> needs_types_;
    int next_statement_ = 0;
    bool dead_ = false;
    bool wrote_ = false;
    std::optional<std::string> seen_snapshot_;
};

}  // namespace zn::store::postgres

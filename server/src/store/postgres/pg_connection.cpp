#include "store/postgres/pg_connection.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "store/postgres/pg_text.hpp"
#include "store/postgres/postgres_database.hpp"

namespace zn::store::postgres {
namespace {

// Key of the database-wide lock a write transaction holds (pg_advisory_xact_lock): "zn" + 1.
constexpr const char* kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(31342001)";
constexpr const char* kBeginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ";
constexpr std::size_t kMaxStatements = 256;

struct ResultGuard {
    PGresult* r;
    ~ResultGuard() { if (r) PQclear(r); }
};

std::string trimmed(const char* s) {
    std::string out = s ? s : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool ok(PGresult* r) {
    const auto st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

std::string state_of(PGresult* r) {
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

// Highest $N in the statement (outside quotes): the number of values to send.
int parameter_count(std::string_view sql) {
    int max = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            int n = 0;
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') n = n * 10 + (sql[j++] - '0');
            max = std::max(max, n);
            i = j - 1;
        }
    }
    return max;
}

// The type a parameter gets from its value; a NULL at level 1 leaves it to the server, at level 2
// it is text.
unsigned type_of(const Value& v, int level) {
    if (std::holds_alternative<std::int64_t>(v)) return 20;  // int8
    if (std::holds_alternative<double>(v)) return 701;       // float8
    if (std::holds_alternative<std::string>(v)) return 25;   // text
    return level >= 2 ? 25 : 0;
}

// Text forms of the parameters; `texts` owns the numbers' digits.
struct ParamTexts {
    std::vector<std::string> texts;
    std::vector<const char*> values;

    ParamTexts(std::span<const Value> params, int count) {
        texts.resize(std::size_t(count));
        values.resize(std::size_t(count), nullptr);
        for (int i = 0; i < count; ++i) {
            const Value& v = params[std::size_t(i)];
            if (auto* n = std::get_if<std::int64_t>(&v)) texts[i] = std::to_string(*n);
            else if (auto* d = std::get_if<double>(&v)) {
                char buf[64];
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
                texts[i].assign(buf, end);
            } else if (auto* s = std::get_if<std::string>(&v)) texts[i] = *s;
            else continue;
            values[i] = texts[i].c_str();
        }
    }
};

void ignore_notice(void*, const char*) {}

}  // namespace

PgConnection::PgConnection(const std::string& url, PostgresDatabase* owner) : owner_(owner) {
    // Defaults first: settings written in the address win over them.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"5", "zephyrnest-server", url.c_str(), "UTF8", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        throw Unavailable("cannot connect to PostgreSQL: " + msg);
    }
    PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
    simple("SET TIME ZONE 'UTC'");
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

bool PgConnection::usable() {
    if (dead_ || !conn_) return false;
    // An idle session gets nothing from the server unless it is being closed (a shutdown, a
    // restart, an administrator ending it): anything readable means it is gone.
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (PQstatus(conn_) != CONNECTION_OK || p.fd < 0 || ::poll(&p, 1, 0) != 0) dead_ = true;
    return !dead_;
}

bool PgConnection::in_transaction() const {
    return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PgConnection::fail(PGresult* res, std::string_view what) {
    const std::string state = state_of(res);
    std::string msg = trimmed(res ? PQresultErrorMessage(res) : nullptr);
    if (msg.empty()) msg = trimmed(PQerrorMessage(conn_));
    if (res) PQclear(res);
    if (PQstatus(conn_) != CONNECTION_OK || is_unavailable_state(state)) {
        dead_ = true;
        if (owner_) owner_->mark_unavailable();
        throw Unavailable("database unavailable: " + msg);
    }
    throw Error(std::string(what) + ": " + msg, is_constraint_state(state));
}

void PgConnection::simple(const char* sql) {
    PGresult* r = PQexec(conn_, sql);
    if (!r || !ok(r)) fail(r, "statement");
    PQclear(r);
}

const PgConnection::Prepared& PgConnection::prepare(std::string_view sql, std::span<const Value> params) {
    const int count = parameter_count(sql);
    if (std::size_t(count) > params.size())
        throw Error("parameter $" + std::to_string(count) + " has no value (" + std::to_string(params.size()) +
                    " given)");
    auto typed = needs_types_.find(sql);
    const int level = typed == needs_types_.end() ? 0 : typed->second;
    std::string key(sql);
    std::vector<Oid> types;
    if (level > 0) {
        key += '\x1f';
        for (int i = 0; i < count; ++i) {
            types.push_back(type_of(params[std::size_t(i)], level));
            key += std::to_string(types.back()) + ",";
        }
    }
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;

    if (statements_.size() >= kMaxStatements) {
        if (!in_transaction()) {
            simple("DEALLOCATE ALL");
            statements_.clear();
        }
    }
    const std::string name = "zn" + std::to_string(++next_statement_);
    // A failed PREPARE inside a transaction would abort it: keep the transaction usable.
    const bool guard = in_transaction();
    if (guard) simple("SAVEPOINT zn_prepare");
    const std::string text = translate_query(sql);
    PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), types.empty() ? 0 : count,
                            types.empty() ? nullptr : types.data());
    if (!r || !ok(r)) {
        const std::string state = state_of(r);
        if (guard && PQstatus(conn_) == CONNECTION_OK) {
            PGresult* back = PQexec(conn_, "ROLLBACK TO SAVEPOINT zn_prepare");
            if (back) PQclear(back);
        }
        // A parameter whose type its context does not tell ($1 IS NULL), or tells wrongly (CASE
        // WHEN ... THEN $1 resolves to text): give every parameter its value's type and try again,
        // then also NULLs the type text.
        const bool untyped = state == "42P18" || state == "42P08" || (level == 0 && (state == "42725" || state == "42804" || state == "42883"));
        if (untyped && level < 2) {
            if (r) PQclear(r);
            needs_types_[std::string(sql)] = level + 1;
            return prepare(sql, params);
        }
        fail(r, "prepare");
    }
    PQclear(r);
    if (guard) simple("RELEASE SAVEPOINT zn_prepare");
    return statements_.emplace(std::move(key), Prepared{name, nullptr}).first->second;
}

PGresult* PgConnection::execute(const Prepared& p, std::span<const Value> params) {
    ParamTexts texts(params, int(params.size()));
    return PQexecPrepared(conn_, p.name.c_str(), int(texts.values.size()), texts.values.data(), nullptr, nullptr, 0);
}

// Runs a statement inside a savepoint, in one round trip (pipeline mode), so that its failure
// leaves the surrounding transaction as it was, as on SQLite.
PGresult* PgConnection::execute_guarded(const Prepared& p, std::span<const Value> params) {
    ParamTexts texts(params, int(params.size()));
    if (PQenterPipelineMode(conn_) != 1) return execute(p, params);
    PQsendQueryParams(conn_, "SAVEPOINT zn_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQsendQueryPrepared(conn_, p.name.c_str(), int(texts.values.size()), texts.values.data(), nullptr, nullptr, 0);
    PQsendQueryParams(conn_, "RELEASE SAVEPOINT zn_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(conn_);
    PGresult* results[3] = {nullptr, nullptr, nullptr};
    for (auto& slot : results) {
        PGresult* r = PQgetResult(conn_);
        slot = r;
        while (r && (r = PQgetResult(conn_)) != nullptr) PQclear(r);  // the rest of this query's results
        if (!slot) break;
    }
    // Up to the sync point.
    for (PGresult* r = PQgetResult(conn_); r; r = PQgetResult(conn_)) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
    if (results[0]) PQclear(results[0]);
    if (results[2]) PQclear(results[2]);
    PGresult* main = results[1];
    if (main && !ok(main) && PQstatus(conn_) == CONNECTION_OK) {
        PGresult* back = PQexec(conn_, "ROLLBACK TO SAVEPOINT zn_statement");
        if (back) PQclear(back);
    }
    return main;
}

Result PgConnection::read_result(PGresult* res, const Prepared& p) {
    ResultGuard guard{res};
    Result out;
    const int ncol = PQnfields(res);
    auto& cached = const_cast<Prepared&>(p).columns;
    if (!cached || int(cached->size()) != ncol) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < ncol; ++i) names->emplace_back(PQfname(res, i));
        cached = names;
    }
    out.columns = cached;
    const int nrow = PQntuples(res);
    out.rows.reserve(std::size_t(nrow));
    for (int r = 0; r < nrow; ++r) {
        std::vector<Value> values;
        values.reserve(std::size_t(ncol));
        for (int c = 0; c < ncol; ++c) {
            if (PQgetisnull(res, r, c)) values.emplace_back(std::monostate{});
            else values.push_back(parse_value(PQftype(res, c), {PQgetvalue(res, r, c), std::size_t(PQgetlength(res, r, c))}));
        }
        out.rows.emplace_back(out.columns, std::move(values));
    }
    const char* tuples = PQcmdTuples(res);
    out.changes = tuples && *tuples ? std::atoll(tuples) : 0;
    return out;
}

Result PgConnection::query(std::string_view sql, std::span<const Value> params) {
    if (dead_) throw Unavailable("database unavailable: connection lost");
    const bool writes = may_write(sql);
    for (int attempt = 0;; ++attempt) {
        const Prepared& p = prepare(sql, params);
        const auto sent = params.first(std::size_t(parameter_count(sql)));
        const bool tx = in_transaction();
        PGresult* res = tx && writes ? execute_guarded(p, sent) : execute(p, sent);
        if (res && ok(res)) {
            if (writes) {
                wrote_ = true;
                if (owner_ && !tx) owner_->note_change();
            }
            return read_result(res, p);
        }
        // A schema change by another process invalidates a prepared "SELECT *": prepare it again.
        if (attempt == 0 && !tx && state_of(res) == "0A000") {
            PQclear(res);
            const std::string drop = "DEALLOCATE " + p.name;
            PGresult* d = PQexec(conn_, drop.c_str());
            if (d) PQclear(d);
            std::erase_if(statements_, [&](const auto& e) { return e.second.name == p.name; });
            continue;
        }
        fail(res, "query");
    }
}

void PgConnection::execute_script(std::string_view sql) {
    if (dead_) throw Unavailable("database unavailable: connection lost");
    std::string text = translate_types(sql);
    // Outside a transaction the script runs as one implicit transaction; the lock keeps two server
    // processes starting at once from creating the same tables side by side.
    if (!in_transaction()) text = "SELECT pg_advisory_xact_lock(31342001);\n" + text;
    PGresult* r = PQexec(conn_, text.c_str());
    if (!r || !ok(r)) fail(r, "script");
    PQclear(r);
    wrote_ = true;
    if (owner_) owner_->note_change();
}

void PgConnection::begin(bool write) {
    if (dead_) throw Unavailable("database unavailable: connection lost");
    simple(write ? kBeginWrite : kBeginRead);
    wrote_ = false;
}

void PgConnection::commit() {
    PGresult* r = PQexec(conn_, "COMMIT");
    if (!r || !ok(r)) fail(r, "commit");
    // COMMIT of a transaction that met an error answers ROLLBACK instead of failing.
    const bool rolled_back = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    PQclear(r);
    if (rolled_back) throw Error("commit: the transaction was rolled back after an earlier error");
    if (wrote_ && owner_) owner_->note_change();
    wrote_ = false;
}

void PgConnection::rollback() {
    if (dead_ || !in_transaction()) return;
    PGresult* r = PQexec(conn_, "ROLLBACK");
    if (r) PQclear(r);
    if (PQstatus(conn_) != CONNECTION_OK) dead_ = true;
    wrote_ = false;
}

bool PgConnection::changed_elsewhere() {
    // The snapshot (oldest running transaction, next one, those in progress) moves whenever any
    // transaction that wrote ends, in any session of any process.
    const auto snapshot = query("SELECT pg_current_snapshot()::text AS s", {}).first().text("s");
    const bool changed = !seen_snapshot_ || *seen_snapshot_ != snapshot;
    seen_snapshot_ = snapshot;
    return changed;
}

}  // namespace zn::store::postgres

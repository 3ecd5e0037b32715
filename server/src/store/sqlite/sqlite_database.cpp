/*
 * Implements the SQLite driver behind the same Connection and Database interfaces:
 * SqliteConnection wraps one sqlite3 handle with a cache of prepared statements, and
 * SqliteDatabase pools such connections for one file path. query looks up or prepares a statement,
 * binds its $N parameters, steps it into a Result and resets it on the way out. Connections report
 * writes to their owning Database through note_change, and changed_elsewhere compares data_version
 * to spot commits made by other connections. The pool opens one connection at start and more on
 * demand, up to pool_size.
 */
#include "store/sqlite/sqlite_database.hpp"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <optional>
#include <mutex>
#include <string>

namespace zn::store::sqlite {
namespace {

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
    // Extended result codes are turned on, so the low byte is masked off to get the primary code,
    // and a constraint failure is flagged on the Error; without a handle the generic text for rc
    // is used.
    const int primary = rc & 0xff;
    throw Error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                primary == SQLITE_CONSTRAINT);
}

// Prepared statements are kept per connection and reused: features run the same few statements
// over and over, and parsing them each time costs more than running them.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [sql, e] : cache_) sqlite3_finalize(e.st);
    }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    struct Entry {
        sqlite3_stmt* st;
        std::shared_ptr<const std::vector<std::string>> columns;
    };

    Entry& get(std::string_view sql) {
        // Statements are found by their exact SQL text, so two texts that differ only in spacing
        // are prepared separately.
        if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, "prepare");
        // The statement is prepared before this check, so a failed prepare leaves the cache
        // unchanged; at 256 entries the whole cache is finalized and emptied, not one entry
        // evicted.
        if (cache_.size() >= kMaxStatements) {
            for (auto& [k, old] : cache_) sqlite3_finalize(old.st);
            cache_.clear();
        }
        return cache_.emplace(std::string(sql), Entry{st, column_names(st)}).first->second;
    }

    // The names are shared by the cache entry, the Result and each of its rows.
    static std::shared_ptr<const std::vector<std::string>> column_names(sqlite3_stmt* st) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < sqlite3_column_count(st); ++i) names->emplace_back(sqlite3_column_name(st, i));
        return names;
    }

private:
    static constexpr std::size_t kMaxStatements = 256;
    sqlite3* db_;
    std::map<std::string, Entry, std::less<>> cache_;
};

// Leaves a cached statement ready for its next use, whatever happened to this one.
struct StatementReset {
    sqlite3_stmt* st;
    // Runs on every way out of query, including a throw from bind_all or fail, so the next use
    // starts from a reset statement with no values bound.
    ~StatementReset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Binds $1..$N by name so that a parameter may appear several times and in any order.
void bind_all(sqlite3* db, sqlite3_stmt* st, std::span<const Value> params) {
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        if (!name || name[0] != '$') throw Error("parameters must be written $1, $2, ...");
        // The name of each slot gives the index into params: in WHERE a = $2 OR b = $1, the slot
        // named $2 takes params[1]; a repeated $1 shares one slot.
        const std::size_t n = std::stoul(name + 1);
        // $0 and numbers beyond the values given are errors; extra values are left unused.
        if (n == 0 || n > params.size())
            throw Error("parameter " + std::string(name) + " has no value (" +
                        std::to_string(params.size()) + " given)");
        const Value& v = params[n - 1];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(v)) rc = sqlite3_bind_null(st, i);
        else if (auto* x = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(st, i, *x);
        else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(st, i, *d);
        else {
            const auto& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the text, since s need not outlive this call.
            rc = sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(db, rc, "bind");
    }
}

Value column_value(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(st, i)};
        case SQLITE_FLOAT: return sqlite3_column_double(st, i);
        case SQLITE_NULL: return std::monostate{};
        // TEXT and BLOB columns both come back as strings of column_bytes bytes, so embedded zero
        // bytes are kept.
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return std::string(p ? p : "", std::size_t(sqlite3_column_bytes(st, i)));
        }
    }
}

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, Database* owner, std::string_view synchronous = "FULL") : owner_(owner) {
        static std::once_flag configured;
        // No global allocation statistics: they put one process-wide mutex on every allocation.
        std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
        // NOMUTEX drops SQLite's locking on the connection; the pool leases each connection to one
        // holder at a time.
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw Error("cannot open database " + path + ": " + msg);
        }
        statements_ = std::make_unique<StatementCache>(db_);
        // Waits up to 10000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        execute_script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=" + std::string(synchronous) + ";");
    }
    ~SqliteConnection() override {
        // Statements are finalized first, so sqlite3_close_v2 does not have to keep the handle
        // alive for them.
        statements_.reset();
        sqlite3_close_v2(db_);
    }

    Result query(std::string_view sql, std::span<const Value> params) override {
        auto& entry = statements_->get(sql);
        sqlite3_stmt* st = entry.st;
        StatementReset reset{st};
        bind_all(db_, st, params);
        Result r;
        r.columns = entry.columns;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(db_, rc, "step");
            const int ncol = sqlite3_column_count(st);
            // A schema change (a migration run by another process) re-prepares the statement:
            // "SELECT *" may then have other columns than when it was cached.
            if (ncol != int(r.columns->size())) r.columns = entry.columns = StatementCache::column_names(st);
            std::vector<Value> values;
            values.reserve(std::size_t(ncol));
            for (int i = 0; i < ncol; ++i) values.push_back(column_value(st, i));
            r.rows.emplace_back(r.columns, std::move(values));
        }
        r.changes = sqlite3_changes64(db_);
        // Any statement that SQLite does not report as read-only marks the transaction as written
        // and tells the owner.
        if (!sqlite3_stmt_readonly(st)) {
            wrote_ = true;
            if (owner_) owner_->note_change();
        }
        return r;
    }

    void execute_script(std::string_view sql) override {
        char* err = nullptr;
        const std::string text(sql);
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            throw Error(msg, (rc & 0xff) == SQLITE_CONSTRAINT);
        }
        if (owner_) owner_->note_change();
    }

    void begin(bool write) override {
        query(write ? "BEGIN IMMEDIATE" : "BEGIN", {});
        // Cleared after BEGIN, so that only this transaction's writes count at commit.
        wrote_ = false;
    }
    void commit() override {
        query("COMMIT", {});
        // COMMIT counts as read-only for SQLite, yet it is what makes the writes visible.
        if (wrote_ && owner_) owner_->note_change();
        wrote_ = false;
    }
    void rollback() override {
        // Issues ROLLBACK only while a transaction is open, so release can call it on any
        // connection.
        if (!sqlite3_get_autocommit(db_)) query("ROLLBACK", {});
    }
    std::string_view dialect() const override { return "sqlite"; }

    bool changed_elsewhere() override {
        // data_version moves when any other connection, in any process, commits.
        const auto v = query("PRAGMA data_version", {}).first().integer("data_version");
        // The first call reports a change; if data_version then reads 3 and a later call still
        // sees 3, that later call returns false.
        const bool changed = !seen_data_version_ || *seen_data_version_ != v;
        seen_data_version_ = v;
        return changed;
    }

private:
    Database* owner_ = nullptr;
    std::optional<std::int64_t> seen_data_version_;
    bool wrote_ = false;  // a statement of the open transaction may have written
    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> statements_;
};

}  // namespace

std::unique_ptr<Connection> connect(const std::string& path) {
    return std::make_unique<SqliteConnection>(path, nullptr);
}

SqliteDatabase::SqliteDatabase(std::string path, int pool_size)
    : path_(std::move(path)), max_(pool_size < 1 ? 1 : pool_size) {
    // A ?synchronous= suffix picks the mode and is cut off the path: data.db?synchronous=normal
    // opens data.db with NORMAL, while anything written after the mode becomes part of it and
    // throws.
    if (const auto q = path_.find("?synchronous="); q != std::string::npos) {
        std::string mode = path_.substr(q + 13);
        for (auto& c : mode) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (mode != "FULL" && mode != "NORMAL" && mode != "EXTRA")
            throw Error("unknown SQLite synchronous mode \"" + mode + "\" (full, normal or extra)");
        synchronous_ = mode;
        path_.resize(q);
    }
    // Open one connection now so that a bad path fails at start-up, not on the first request.
    idle_.push_back(new SqliteConnection(path_, this, synchronous_));
    created_ = 1;
}

SqliteDatabase::~SqliteDatabase() {
    for (Connection* c : idle_) delete c;
}

Database::Lease SqliteDatabase::acquire() {
    std::unique_lock lock(mu_);
    for (;;) {
        if (!idle_.empty()) {
            Connection* c = idle_.back();
            idle_.pop_back();
            return Lease(c, Deleter{this});
        }
        if (created_ < max_) {
            // The slot is taken before unlocking so that threads opening connections at once stay
            // within max_, and it is given back if the open throws.
            ++created_;
            lock.unlock();
            try {
                return Lease(new SqliteConnection(path_, this, synchronous_), Deleter{this});
            } catch (...) {
                std::lock_guard again(mu_);
                --created_;
                throw;
            }
        }
        cv_.wait(lock);
    }
}

void SqliteDatabase::release(Connection* c) {
    // A connection handed back in the middle of a transaction (an exception escaped) is reset.
    try { c->rollback(); } catch (...) {}
    {
        std::lock_guard lock(mu_);
        // Every connection goes back to the idle list; its state is not checked here.
        idle_.push_back(c);
    }
    cv_.notify_one();
}

}  // namespace zn::store::sqlite

#pragma once
// The storage interface every feature talks to. A driver (store/sqlite/, store/postgres/)
// implements Connection and Database; features only write portable SQL:
//  - parameters are written $1, $2, ... (both drivers bind them by number),
//  - new rows return their id with "RETURNING id",
//  - times are BIGINT milliseconds since the Unix epoch, flags are INTEGER 0/1,
//  - DDL in migrations may use the macro {{ID}} for an auto-increment primary key.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zn::store {

// One SQL value: NULL, integer, real or text (blobs are not used by the features).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// Raised by drivers; `constraint` is true when a UNIQUE / FOREIGN KEY / CHECK constraint refused a write.
class Error : public std::runtime_error {
public:
    Error(const std::string& what, bool constraint = false)
        : std::runtime_error(what), constraint_(constraint) {}
    bool constraint() const { return constraint_; }

private:
    bool constraint_;
};

// Raised when the database cannot be reached (connection lost, server down or restarting). The
// request that meets it fails; the pool reconnects on a later request once the server is back.
class Unavailable : public Error {
public:
    using Error::Error;
};

// A row of a result; columns are addressed by position or by name.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    const Value& at(std::size_t i) const { return values_.at(i); }
    const Value& at(std::string_view column) const;
    bool is_null(std::string_view column) const { return std::holds_alternative<std::monostate>(at(column)); }
    std::int64_t integer(std::string_view column) const;
    std::optional<std::int64_t> opt_integer(std::string_view column) const;
    double real(std::string_view column) const;
    std::string text(std::string_view column) const;  // NULL reads as ""
    std::optional<std::string> opt_text(std::string_view column) const;
    std::size_t size() const { return values_.size(); }

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<Value> values_;
};

struct Result {
    std::shared_ptr<const std::vector<std::string>> columns;  // names, shared with the rows
    std::vector<Row> rows;
    std::int64_t changes = 0;  // rows changed by INSERT/UPDATE/DELETE

    bool empty() const { return rows.empty(); }
    const Row& first() const;  // throws store::Error when empty
};

// One database session. Not thread-safe: a connection is used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs one statement with its parameters ($1 is params[0]).
    virtual Result query(std::string_view sql, std::span<const Value> params) = 0;
    // Runs several statements without parameters (migrations).
    virtual void execute_script(std::string_view sql) = 0;

    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // "sqlite" or "postgres"; lets a migration translate {{ID}}.
    virtual std::string_view dialect() const = 0;

    // True when another connection (of this process or another) may have committed changes since
    // this connection last asked; the first call always answers true.
    virtual bool changed_elsewhere() { return true; }

    template <class... Args>
    Result exec(std::string_view sql, Args&&... args) {
        std::vector<Value> params{to_value(std::forward<Args>(args))...};
        return query(sql, params);
    }

private:
    static Value to_value(std::nullptr_t) { return std::monostate{}; }
    static Value to_value(std::monostate) { return std::monostate{}; }
    static Value to_value(bool b) { return std::int64_t{b ? 1 : 0}; }
    template <class T>
        requires std::is_integral_v<std::decay_t<T>>
    static Value to_value(T v) { return static_cast<std::int64_t>(v); }
    static Value to_value(double v) { return v; }
    static Value to_value(std::string v) { return v; }
    static Value to_value(std::string_view v) { return std::string(v); }
    static Value to_value(const char* v) { return std::string(v); }
    static Value to_value(const Value& v) { return v; }
    template <class T>
    static Value to_value(const std::optional<T>& v) { return v ? to_value(*v) : Value{}; }
};

// A pool of connections. acquire() blocks until one is free; the lease gives it back.
class Database {
public:
    struct Deleter {
        Database* owner;
        void operator()(Connection* c) const { owner->release(c); }
    };
    using Lease = std::unique_ptr<Connection, Deleter>;

    virtual ~Database() = default;
    virtual Lease acquire() = 0;
    virtual std::string_view dialect() const = 0;
    // False while the database cannot be reached (the last connection attempt or statement failed
    // for that reason); true again after the next successful connection.
    virtual bool available() const { return true; }

    // A number that changes whenever committed data may have changed, by this process or another
    // (the operator command). Read it before loading something to cache, and tag the copy with it:
    // the copy is current as long as the number has not moved. Cheap: no table is read.
    std::uint64_t change_generation() {
        auto c = acquire();
        if (c->changed_elsewhere()) note_change();
        return generation_.load();
    }
    // Called by connections after every statement that may have written, and after each commit.
    void note_change() { generation_.fetch_add(1); }

protected:
    virtual void release(Connection* c) = 0;

private:
    std::atomic<std::uint64_t> generation_{1};
};

// Runs `fn` inside a transaction and commits; rolls back if it throws.
// A write transaction takes the write lock at once (no upgrade deadlocks between processes).
template <class Fn>
auto transact(Connection& c, bool write, Fn&& fn) -> decltype(fn(c)) {
    c.begin(write);
    try {
        if constexpr (std::is_void_v<decltype(fn(c))>) {
            fn(c);
            c.commit();
        } else {
            auto result = fn(c);
            c.commit();
            return result;
        }
    } catch (...) {
        try { c.rollback(); } catch (...) {}
        throw;
    }
}

// Convenience: lease a connection from the pool and run `fn` on it without a transaction (each
// statement commits by itself: right for a single read or write).
template <class Fn>
auto with_connection(Database& db, Fn&& fn) { auto c = db.acquire(); return fn(*c); }
// Convenience: lease a connection from the pool and run a transaction on it.
template <class Fn>
auto with_write(Database& db, Fn&& fn) { auto c = db.acquire(); return transact(*c, true, std::forward<Fn>(fn)); }
template <class Fn>
auto with_read(Database& db, Fn&& fn) { auto c = db.acquire(); return transact(*c, false, std::forward<Fn>(fn)); }

// Opens a database from its address: "sqlite:PATH" (or a bare path), or a PostgreSQL address
// "postgresql://user:password@host:port/name?options". `pool_size` connections at most.
std::unique_ptr<Database> open_database(const std::string& url, int pool_size);

}  // namespace zn::store

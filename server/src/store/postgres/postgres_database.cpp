/*
 * Keeps a bounded pool of PgConnection sessions that threads share under mu_. acquire hands out an
 * idle session, or opens a new one while created_ is below max_, and release puts a session back
 * or drops it. created_ counts idle and leased sessions alike, so every path that destroys a
 * session or fails to open one lowers it and wakes a waiter on cv_. After a failed connect, the
 * timestamp set by connect_new makes acquire refuse new attempts for kRetryInterval.
 */
#include "store/postgres/postgres_database.hpp"

#include "store/postgres/pg_connection.hpp"

namespace zn::store::postgres {
namespace {
// While the server is unreachable, one connection attempt at most this often; requests in between
// fail at once instead of each waiting for a connection timeout.
constexpr auto kRetryInterval = std::chrono::milliseconds(500);
}  // namespace

std::unique_ptr<Connection> connect(const std::string& url) { return std::make_unique<PgConnection>(url, nullptr); }

PostgresDatabase::PostgresDatabase(std::string url, int pool_size)
    : url_(std::move(url)), max_(pool_size < 1 ? 1 : pool_size) {
    idle_.push_back(new PgConnection(url_, this));
    created_ = 1;
}

PostgresDatabase::~PostgresDatabase() {
    for (PgConnection* c : idle_) delete c;
}

bool PostgresDatabase::available() const {
    std::lock_guard lock(mu_);
    return available_;
}

void PostgresDatabase::mark_unavailable() {
    std::lock_guard lock(mu_);
    available_ = false;
}

PgConnection* PostgresDatabase::connect_new() {
    try {
        auto* c = new PgConnection(url_, this);
        std::lock_guard lock(mu_);
        available_ = true;
        connect_failed_ = false;
        return c;
    } catch (const Unavailable&) {
        std::lock_guard lock(mu_);
        available_ = false;
        connect_failed_ = true;
        last_failure_ = std::chrono::steady_clock::now();
        throw;
    }
}

Database::Lease PostgresDatabase::acquire() {
    std::unique_lock lock(mu_);
    for (;;) {
        while (!idle_.empty()) {
            PgConnection* c = idle_.back();
            idle_.pop_back();
            if (c->usable()) return Lease(c, Deleter{this});
            delete c;  // the server closed it (restart, shutdown)
            --created_;
            cv_.notify_one();
        }
        if (created_ < max_) {
            if (connect_failed_ && std::chrono::steady_clock::now() - last_failure_ < kRetryInterval)
                throw Unavailable("database unavailable: PostgreSQL does not answer");
            // The slot is reserved before the lock is dropped so that threads connecting at once
            // cannot exceed max_, and connect_new locks mu_ itself, so it must run unlocked.
            ++created_;
            lock.unlock();
            try {
                return Lease(connect_new(), Deleter{this});
            } catch (...) {
                std::lock_guard again(mu_);
                --created_;
                cv_.notify_one();
                throw;
            }
        }
        cv_.wait(lock);
    }
}

void PostgresDatabase::release(Connection* conn) {
    auto* c = static_cast<PgConnection*>(conn);
    // A connection handed back in the middle of a transaction (an exception escaped) is reset.
    try { c->rollback(); } catch (...) {}
    const bool keep = c->usable();
    // A session still dead after the rollback is deleted outside the lock.
    if (!keep) delete c;
    {
        std::lock_guard lock(mu_);
        if (keep) idle_.push_back(c);
        else --created_;
    }
    cv_.notify_one();
}

}  // namespace zn::store::postgres

/*
 * Keeps two tables: server_processes with each process's last heartbeat, and presence_connections
 * with one row per process and user. Processes upsert their own row, add or drop their holds, and
 * ask whether another process holds a user. A sweep removes silent processes and reports who lost
 * their last connection.
 */
#include "features/presence/connections.hpp"

namespace zn::features::presence {

std::vector<store::Migration> connection_migrations() {
    // The primary key makes a hold unique per process and user; the index on user_id serves the
    // lookups by user across processes.
    return {{"presence/0002_connections", R"sql(
CREATE TABLE server_processes (
    id TEXT PRIMARY KEY,
    seen_at BIGINT NOT NULL
);
CREATE TABLE presence_connections (
    process_id TEXT NOT NULL,
    user_id BIGINT NOT NULL,
    PRIMARY KEY (process_id, user_id)
);
CREATE INDEX presence_connections_user ON presence_connections (user_id);
)sql"}};
}

void process_alive(store::Connection& c, const std::string& process, std::int64_t now_ms) {
    c.exec("INSERT INTO server_processes (id, seen_at) VALUES ($1, $2) "
           "ON CONFLICT (id) DO UPDATE SET seen_at = excluded.seen_at",
           process, now_ms);
}

void forget_all_connections(store::Connection& c) {
    c.exec("DELETE FROM presence_connections");
    c.exec("DELETE FROM server_processes");
}

// Both branches are idempotent: adding an existing hold or removing a missing one changes nothing.
void set_holds(store::Connection& c, const std::string& process, std::int64_t user_id, bool holds) {
    if (holds)
        c.exec("INSERT INTO presence_connections (process_id, user_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
               process, user_id);
    else
        c.exec("DELETE FROM presence_connections WHERE process_id = $1 AND user_id = $2", process, user_id);
}

bool held_elsewhere(store::Connection& c, const std::string& process, std::int64_t user_id) {
    return !c.exec("SELECT 1 FROM presence_connections WHERE user_id = $1 AND process_id <> $2 LIMIT 1", user_id,
                   process)
                .empty();
}

std::vector<std::int64_t> forget_silent_processes(store::Connection& c, const std::string& process,
                                                  std::int64_t before_ms) {
    // The comparison is strict, so a process seen exactly at before_ms survives; the caller's own
    // process is never swept.
    const auto silent = c.exec("SELECT id FROM server_processes WHERE seen_at < $1 AND id <> $2", before_ms, process);
    if (silent.empty()) return {};
    std::vector<std::int64_t> candidates;
    for (const auto& p : silent.rows) {
        const auto id = p.text("id");
        for (const auto& r : c.exec("SELECT user_id FROM presence_connections WHERE process_id = $1", id).rows)
            candidates.push_back(r.integer("user_id"));
        c.exec("DELETE FROM presence_connections WHERE process_id = $1", id);
        c.exec("DELETE FROM server_processes WHERE id = $1", id);
    }
    std::vector<std::int64_t> gone;
    // Users are collected before the deletes and checked after them. A user counts as gone only
    // when no process, live ones included, still holds them and their presence row still says
    // online, so users already offline are not announced again.
    for (const auto user : candidates)
        if (c.exec("SELECT 1 FROM presence_connections WHERE user_id = $1 LIMIT 1", user).empty() &&
            !c.exec("SELECT 1 FROM user_presence WHERE user_id = $1 AND is_online = 1", user).empty())
            gone.push_back(user);
    return gone;
}

}  // namespace zn::features::presence

#pragma once
// Which server process holds realtime connections of which user, kept in the database so that
// presence counts the connections of every process of a cluster: a user goes offline only when no
// process holds one. Each process shows it is alive (server_processes.seen_at); the connections
// of a process that died without stopping are forgotten once it has been silent for the timeout.
#include <cstdint>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::presence {

std::vector<store::Migration> connection_migrations();

// This process is alive now (registers it on first call).
void process_alive(store::Connection& c, const std::string& process, std::int64_t now_ms);
// Forgets every process and connection (a single server starting: none survived its restart).
void forget_all_connections(store::Connection& c);

// The process holds connections of the user (true) or none any more (false).
void set_holds(store::Connection& c, const std::string& process, std::int64_t user_id, bool holds);
// True when a process other than `process` holds connections of the user.
bool held_elsewhere(store::Connection& c, const std::string& process, std::int64_t user_id);

// Forgets the processes silent since `before_ms` (except `process`) with their connections;
// returns the users who were online and are now held by no process.
std::vector<std::int64_t> forget_silent_processes(store::Connection& c, const std::string& process,
                                                  std::int64_t before_ms);

}  // namespace zn::features::presence

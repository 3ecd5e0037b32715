#pragma once
// Realtime events written to the database in the same transaction as the change that causes them
// (a suspension, an appeal decision). The running server relays them to the users' sockets, so an
// event is never lost when it is written by another process (the operator command) or while the
// server is down. Events of the past are delivered once, to whoever is connected at that moment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::store {

struct OutboxEvent {
    std::int64_t id = 0;
    std::optional<std::int64_t> user_id;  // one user's sockets
    std::string audience;                 // or a group of users: "staff" (admin, moderator, mod)
    std::string event;
    std::string args_json;                // JSON array of the event's arguments
};

std::vector<Migration> event_outbox_migrations();

void enqueue_user_event(Connection& c, std::int64_t user_id, std::string_view event, std::string args_json);
void enqueue_audience_event(Connection& c, std::string_view audience, std::string_view event,
                            std::string args_json);

// Undelivered events, oldest first.
std::vector<OutboxEvent> pending_events(Connection& c, int limit);
void mark_delivered(Connection& c, std::int64_t id);
// Removes delivered events older than `before_ms`.
void prune_delivered(Connection& c, std::int64_t before_ms);

}  // namespace zn::store

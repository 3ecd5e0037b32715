#include "store/event_outbox.hpp"

#include "store/time.hpp"

namespace zn::store {

std::vector<Migration> event_outbox_migrations() {
    return {{"outbox/0001_create", R"sql(
CREATE TABLE event_outbox (
    id {{ID}},
    user_id BIGINT,
    audience TEXT NOT NULL DEFAULT '',
    event TEXT NOT NULL,
    args_json TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    delivered_at BIGINT
);
CREATE INDEX event_outbox_pending ON event_outbox (delivered_at, id);
)sql"}};
}

void enqueue_user_event(Connection& c, std::int64_t user_id, std::string_view event, std::string args_json) {
    c.exec("INSERT INTO event_outbox (user_id, event, args_json, created_at) VALUES ($1, $2, $3, $4)", user_id,
           event, std::move(args_json), now_ms());
}

void enqueue_audience_event(Connection& c, std::string_view audience, std::string_view event,
                            std::string args_json) {
    c.exec("INSERT INTO event_outbox (audience, event, args_json, created_at) VALUES ($1, $2, $3, $4)", audience,
           event, std::move(args_json), now_ms());
}

std::vector<OutboxEvent> pending_events(Connection& c, int limit) {
    std::vector<OutboxEvent> out;
    for (const auto& r : c.exec("SELECT id, user_id, audience, event, args_json FROM event_outbox "
                                "WHERE delivered_at IS NULL ORDER BY id LIMIT $1",
                                limit)
                             .rows)
        out.push_back({r.integer("id"), r.opt_integer("user_id"), r.text("audience"), r.text("event"),
                       r.text("args_json")});
    return out;
}

void mark_delivered(Connection& c, std::int64_t id) {
    c.exec("UPDATE event_outbox SET delivered_at = $1 WHERE id = $2", now_ms(), id);
}

void prune_delivered(Connection& c, std::int64_t before_ms) {
    c.exec("DELETE FROM event_outbox WHERE delivered_at IS NOT NULL AND delivered_at < $1", before_ms);
}

}  // namespace zn::store

/*
 * Stores badges and per-user grants and returns them as JSON for the badge routes and profiles.
 * grant inserts a user_badges row and, only when that row is new, queues a badge_unlocked event in
 * the outbox on the same connection. unseen and mark_all_seen read and clear the is_seen flag, and
 * held lists every grant. Every function works on the caller's connection, so committing, and then
 * notifying sockets, is left to the caller.
 */
#include "features/badges/badges.hpp"

#include <boost/json.hpp>

#include "http/response.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::features::badges {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // The primary key (user_id, badge_id) is what lets grant detect a repeat with ON CONFLICT;
    // deleting a user or badge deletes its grants. is_seen holds 0 or 1.
    return {{"badges/0001_create", R"sql(
CREATE TABLE badges (
    id {{ID}},
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    image_url TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE user_badges (
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    badge_id BIGINT NOT NULL REFERENCES badges (id) ON DELETE CASCADE,
    granted_at BIGINT NOT NULL,
    is_seen INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, badge_id)
);
)sql"}};
}

namespace {
// Shape shared by unseen and the badge_unlocked payload.
json::object badge_json(const store::Row& r) {
    return {{"id", r.integer("id")},
            {"name", r.text("name")},
            {"description", r.text("description")},
            {"image_url", r.text("image_url")}};
}
}  // namespace

std::int64_t create_badge(store::Connection& c, const std::string& name, const std::string& description,
                          const std::string& image_url) {
    return c
        .exec("INSERT INTO badges (name, description, image_url, created_at) VALUES ($1, $2, $3, $4) RETURNING id",
              name, description, image_url, store::now_ms())
        .first()
        .integer("id");
}

bool grant(store::Connection& c, std::int64_t user_id, std::int64_t badge_id) {
    // The badge is read first both to give 404 for an unknown id and to build the event payload.
    const auto badge = c.exec("SELECT id, name, description, image_url FROM badges WHERE id = $1", badge_id);
    if (badge.empty()) throw http::Error(404, "La insignia no existe.", "BADGE_NOT_FOUND");
    if (c.exec("SELECT 1 FROM users WHERE id = $1", user_id).empty())
        throw http::Error(404, "El usuario no existe.", "USER_NOT_FOUND");
    const auto added = c.exec("INSERT INTO user_badges (user_id, badge_id, granted_at) VALUES ($1, $2, $3) "
                              "ON CONFLICT (user_id, badge_id) DO NOTHING",
                              user_id, badge_id, store::now_ms());
    // changes is 0 when the pair already existed, so a repeat grant keeps its first granted_at and
    // queues no second event.
    if (added.changes == 0) return false;
    // Payload is a one-element array holding the badge JSON, serialized to text.
    store::enqueue_user_event(c, user_id, "badge_unlocked", json::serialize(json::array{badge_json(badge.first())}));
    return true;
}

json::array unseen(store::Connection& c, std::int64_t user_id) {
    json::array out;
    // Grants made in the same millisecond are ordered by badge id, so the order is stable.
    for (const auto& r : c.exec("SELECT b.id, b.name, b.description, b.image_url FROM user_badges ub "
                                "JOIN badges b ON b.id = ub.badge_id WHERE ub.user_id = $1 AND ub.is_seen = 0 "
                                "ORDER BY ub.granted_at, b.id",
                                user_id)
                             .rows)
        out.push_back(badge_json(r));
    return out;
}

std::int64_t mark_all_seen(store::Connection& c, std::int64_t user_id) {
    // Only rows still at 0 are updated, so the count is the number newly marked; a second call
    // returns 0.
    return c.exec("UPDATE user_badges SET is_seen = 1 WHERE user_id = $1 AND is_seen = 0", user_id).changes;
}

// Unlike unseen, this includes badges already seen and gives only name and image_url.
json::array held(store::Connection& c, std::int64_t user_id) {
    json::array out;
    for (const auto& r : c.exec("SELECT b.name, b.image_url FROM user_badges ub JOIN badges b ON b.id = ub.badge_id "
                                "WHERE ub.user_id = $1 ORDER BY ub.granted_at, b.id",
                                user_id)
                             .rows)
        out.push_back(json::object{{"name", r.text("name")}, {"image_url", r.text("image_url")}});
    return out;
}

}  // namespace zn::features::badges

/*
 * Stores presence in one row per user in user_presence and reads it back as JSON. Writes are
 * upserts, so a user without a row gets one on their first change. Readers treat a missing row as
 * offline, with no times and no applications.
 */
#include "features/presence/status.hpp"

#include <boost/json.hpp>

#include "features/presence/connections.hpp"
#include "store/time.hpp"

namespace zn::features::presence {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    std::vector<store::Migration> out = {{"presence/0001_create", R"sql(
CREATE TABLE user_presence (
    user_id BIGINT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    is_online INTEGER NOT NULL DEFAULT 0,
    last_seen_at BIGINT,
    current_app_package TEXT,
    current_app TEXT,
    current_app_icon TEXT,
    last_played_package TEXT,
    last_played_game TEXT,
    last_played_game_icon_url TEXT,
    last_played_at BIGINT
);
)sql"}};
    // The connection tables are appended after user_presence, so presence/0001 stays ahead of
    // presence/0002 in the list.
    for (auto& m : connection_migrations()) out.push_back(std::move(m));
    return out;
}

void reset_all_offline(store::Connection& c, std::int64_t now_ms) {
    c.exec("UPDATE user_presence SET is_online = 0, last_seen_at = $1, current_app_package = NULL, current_app = NULL, "
           "current_app_icon = NULL WHERE is_online = 1",
           now_ms);
    // The second update also clears the application of rows that were already offline, which the
    // first update leaves untouched.
    c.exec("UPDATE user_presence SET current_app_package = NULL, current_app = NULL, current_app_icon = NULL "
           "WHERE current_app_package IS NOT NULL");
}

void set_online(store::Connection& c, std::int64_t user_id) {
    // Only is_online changes here; last_seen_at keeps the time the user last went offline.
    c.exec("INSERT INTO user_presence (user_id, is_online) VALUES ($1, 1) "
           "ON CONFLICT (user_id) DO UPDATE SET is_online = 1",
           user_id);
}

void set_offline(store::Connection& c, std::int64_t user_id, std::int64_t since_ms) {
    // A user without a row gets one, offline since since_ms. An existing row also loses its
    // current application, while the last played fields stay.
    c.exec("INSERT INTO user_presence (user_id, is_online, last_seen_at) VALUES ($1, 0, $2) "
           "ON CONFLICT (user_id) DO UPDATE SET is_online = 0, last_seen_at = $2, current_app_package = NULL, "
           "current_app = NULL, current_app_icon = NULL",
           user_id, since_ms);
}

void set_current_app(store::Connection& c, std::int64_t user_id, const std::optional<CurrentApp>& app,
                     std::int64_t now_ms) {
    if (!app) {
        // When clearing, a new row is created online, but an existing row keeps its is_online as
        // it is.
        c.exec("INSERT INTO user_presence (user_id, is_online) VALUES ($1, 1) ON CONFLICT (user_id) DO UPDATE SET "
               "current_app_package = NULL, current_app = NULL, current_app_icon = NULL",
               user_id);
        return;
    }
    // $2, $3 and $4 fill both the current and the last played columns, so the last played
    // application always equals the latest one reported. is_online is set only when the row is
    // new.
    c.exec("INSERT INTO user_presence (user_id, is_online, current_app_package, current_app, current_app_icon, "
           "last_played_package, last_played_game, last_played_game_icon_url, last_played_at) "
           "VALUES ($1, 1, $2, $3, $4, $2, $3, $4, $5) ON CONFLICT (user_id) DO UPDATE SET "
           "current_app_package = $2, current_app = $3, current_app_icon = $4, last_played_package = $2, "
           "last_played_game = $3, last_played_game_icon_url = $4, last_played_at = $5",
           user_id, app->package, app->name, app->icon, now_ms);
}

namespace {
json::value text_or_null(const store::Row& r, std::string_view column) {
    if (auto v = r.opt_text(column)) return json::string(*v);
    return nullptr;
}
json::value time_or_null(const store::Row& r, std::string_view column) {
    // Times are passed through store::iso8601 as strings; a NULL column becomes JSON null.
    if (auto v = r.opt_integer(column)) return json::string(store::iso8601(*v));
    return nullptr;
}
std::optional<store::Row> presence_row(store::Connection& c, std::int64_t user_id) {
    auto r = c.exec("SELECT * FROM user_presence WHERE user_id = $1", user_id);
    if (r.empty()) return std::nullopt;
    return r.rows.front();
}
}  // namespace

json::object status_event(store::Connection& c, std::int64_t user_id) {
    json::object o;
    o["userId"] = user_id;
    const auto row = presence_row(c, user_id);
    const bool online = row && row->integer("is_online") != 0;
    o["isOnline"] = online;
    // The current application is sent only while the user is online. lastSeenAt is sent whenever
    // the row has one, even while online.
    o["currentApp"] = online ? text_or_null(*row, "current_app") : json::value(nullptr);
    o["currentAppIcon"] = online ? text_or_null(*row, "current_app_icon") : json::value(nullptr);
    o["lastSeenAt"] = row ? time_or_null(*row, "last_seen_at") : json::value(nullptr);
    return o;
}

json::object profile_fields(store::Connection& c, std::int64_t user_id) {
    json::object o;
    const auto row = presence_row(c, user_id);
    o["is_online"] = row && row->integer("is_online") != 0;
    o["last_seen_at"] = row ? time_or_null(*row, "last_seen_at") : json::value(nullptr);
    // Unlike status_event, the last played fields are given whether or not the user is online.
    o["last_played_game"] = row ? text_or_null(*row, "last_played_game") : json::value(nullptr);
    o["last_played_game_icon_url"] = row ? text_or_null(*row, "last_played_game_icon_url") : json::value(nullptr);
    o["last_played_at"] = row ? time_or_null(*row, "last_played_at") : json::value(nullptr);
    return o;
}

}  // namespace zn::features::presence

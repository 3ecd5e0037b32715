#pragma once
// What a user's friends see of them: online or not, since when offline, and the application they
// are running (with the last one they played, which stays after they go offline).
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::presence {

std::vector<store::Migration> migrations();

// Marks everybody offline (at start-up: no socket survives a restart); those who were online are
// last seen at `now_ms`.
void reset_all_offline(store::Connection& c, std::int64_t now_ms);

void set_online(store::Connection& c, std::int64_t user_id);
// Offline since `since_ms`; the current application is cleared.
void set_offline(store::Connection& c, std::int64_t user_id, std::int64_t since_ms);

struct CurrentApp {
    std::string package;               // application id
    std::string name;                  // display name
    std::optional<std::string> icon;   // backend-relative icon path
};
// Stores the application the user runs now (nullopt: none) and, for an application, makes it the
// last one played.
void set_current_app(store::Connection& c, std::int64_t user_id, const std::optional<CurrentApp>& app,
                     std::int64_t now_ms);

// "friend_status_update" payload: {userId, isOnline, currentApp, currentAppIcon, lastSeenAt}.
boost::json::object status_event(store::Connection& c, std::int64_t user_id);

// Profile fields: is_online, last_seen_at, last_played_game, last_played_game_icon_url, last_played_at.
boost::json::object profile_fields(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::presence

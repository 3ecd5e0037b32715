#pragma once
// Daily missions: every user gets the same missions each UTC day, with their own progress. A
// mission completes when its count reaches the goal: its coins and XP are added to the user at once
// and "mission_completed" {title, reward} is queued for the user's sockets through the event outbox
// (call Services::notify_events() after the commit). Other features report progress with
// record_progress(); the daily check-in is the "daily_login" mission.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::missions {

std::vector<store::Migration> migrations();

struct MissionDefinition {
    std::string_view key_name;
    std::string_view title;
    std::int64_t goal_count;
    std::int64_t reward_coins;
    std::int64_t reward_xp;
};
std::span<const MissionDefinition> daily_missions();

// "YYYY-MM-DD" of the UTC day of `ms`.
std::string utc_day(std::int64_t ms);
// Milliseconds from `ms` to the next UTC midnight (the daily reset).
std::int64_t ms_to_reset(std::int64_t ms);

// Today's missions of the user, in the order of daily_missions(): {key_name, title, current_count,
// goal_count, reward_coins, reward_xp, is_completed}. Creates the day's rows on first use.
boost::json::array list_missions(store::Connection& c, std::int64_t user_id, std::int64_t now_ms);

// Adds `amount` to today's count of the mission; completes it (reward and event) when the goal is
// reached. Returns true when this call completed it. Unknown keys are ignored (false).
bool record_progress(store::Connection& c, std::int64_t user_id, std::string_view key_name, std::int64_t now_ms,
                     std::int64_t amount = 1);

// The daily check-in: true the first time in the UTC day (which counts the "daily_login" mission),
// false on every later call that day.
bool check_in(store::Connection& c, std::int64_t user_id, std::int64_t now_ms);

// Player stats of the missions page: {level, currentXp, xpForNextLevel, xp, coins, last_spin_date}.
boost::json::object player_stats(const store::Row& user);

}  // namespace zn::features::missions

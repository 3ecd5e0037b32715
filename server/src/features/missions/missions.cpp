/*
 * Tracks a fixed set of daily missions per user and a once-a-day check-in, both keyed by the day
 * text from utc_day. ensure_rows lazily creates a user's rows for the day. record_progress
 * advances one mission, and on the single update that reaches its goal, grant_reward pays coins
 * and XP, recomputes the level and queues a mission_completed event. check_in stores one row per
 * day and counts as progress on daily_login.
 */
#include "features/missions/missions.hpp"

#include <boost/json.hpp>

#include <array>

#include "features/users/levels.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::features::missions {
namespace json = boost::json;

namespace {
// The listing order of missions. find_definition searches here, so record_progress ignores any key
// not in this table.
constexpr std::array<MissionDefinition, 5> kDaily = {{
    {"daily_login", "Inicia sesión hoy", 1, 10, 50},
    {"send_message", "Envía 5 mensajes", 5, 20, 50},
    {"create_post", "Crea una publicación", 1, 25, 100},
    {"update_profile", "Cambia tu foto de perfil", 1, 15, 50},
    {"follow_user", "Sigue a alguien", 1, 10, 50},
}};
// Milliseconds in one day: 24 × 3600 × 1000.
constexpr std::int64_t kDayMs = 86'400'000;

const MissionDefinition* find_definition(std::string_view key) {
    for (const auto& d : kDaily)
        if (d.key_name == key) return &d;
    return nullptr;
}

// Inserts a zero-count row per mission for the day and leaves existing rows alone, so later
// updates and reads find a row. A new day gets new rows; old days' rows stay.
void ensure_rows(store::Connection& c, std::int64_t user_id, const std::string& day) {
    for (const auto& d : kDaily)
        c.exec("INSERT INTO user_missions (user_id, day, key_name) VALUES ($1, $2, $3) "
               "ON CONFLICT (user_id, day, key_name) DO NOTHING",
               user_id, day, d.key_name);
}

void grant_reward(store::Connection& c, std::int64_t user_id, const MissionDefinition& d, std::int64_t now_ms) {
    // Coins and XP are added in one statement, and RETURNING gives the new XP total used for the
    // level. With no such user, nothing else happens and no event is queued.
    const auto xp = c.exec("UPDATE users SET coins = coins + $1, xp = xp + $2, updated_at = $3 WHERE id = $4 "
                           "RETURNING xp",
                           d.reward_coins, d.reward_xp, now_ms, user_id);
    if (xp.empty()) return;
    c.exec("UPDATE users SET level = $1 WHERE id = $2", users::level_for_xp(xp.first().integer("xp")).level, user_id);
    // Queued through the same connection as the reward; the payload is a one-element array.
    store::enqueue_user_event(c, user_id, "mission_completed",
                              json::serialize(json::array{json::object{{"key_name", d.key_name},
                                                                       {"title", d.title},
                                                                       {"reward", d.reward_coins},
                                                                       {"reward_xp", d.reward_xp}}}));
}
}  // namespace

std::vector<store::Migration> migrations() {
    return {{"missions/0001_create", R"sql(
CREATE TABLE user_missions (
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    key_name TEXT NOT NULL,
    current_count INTEGER NOT NULL DEFAULT 0,
    completed_at BIGINT,
    PRIMARY KEY (user_id, day, key_name)
);
CREATE TABLE daily_check_ins (
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    checked_in_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, day)
);
)sql"}};
}

std::span<const MissionDefinition> daily_missions() { return kDaily; }

// Keeps the first ten characters of the ISO 8601 text, its YYYY-MM-DD date part.
std::string utc_day(std::int64_t ms) { return store::iso8601(ms).substr(0, 10); }

// The inner modulo keeps negative times positive. For ms = 90,000,000 the day offset is 3,600,000,
// giving 82,800,000. For ms = -3,600,000 the offset becomes 82,800,000, giving 3,600,000. Exactly
// at a day boundary the result is a full kDayMs, not zero.
std::int64_t ms_to_reset(std::int64_t ms) { return kDayMs - ((ms % kDayMs) + kDayMs) % kDayMs; }

json::array list_missions(store::Connection& c, std::int64_t user_id, std::int64_t now_ms) {
    const auto day = utc_day(now_ms);
    // Rows are ensured first, so a user with no activity today still sees every mission at zero.
    ensure_rows(c, user_id, day);
    const auto rows =
        c.exec("SELECT key_name, current_count, completed_at FROM user_missions WHERE user_id = $1 AND day = $2",
               user_id, day);
    json::array out;
    for (const auto& d : kDaily) {
        std::int64_t count = 0;
        bool completed = false;
        // Rows are matched to definitions by key. The output follows kDaily's order, and a row
        // with an unknown key is never shown.
        for (const auto& r : rows.rows)
            if (r.text("key_name") == d.key_name) {
                count = r.integer("current_count");
                completed = !r.is_null("completed_at");
            }
        out.push_back(json::object{{"key_name", d.key_name},
                                   {"title", d.title},
                                   {"current_count", count},
                                   {"goal_count", d.goal_count},
                                   {"reward_coins", d.reward_coins},
                                   {"reward_xp", d.reward_xp},
                                   {"is_completed", completed}});
    }
    return out;
}

bool record_progress(store::Connection& c, std::int64_t user_id, std::string_view key_name, std::int64_t now_ms,
                     std::int64_t amount) {
    const auto* d = find_definition(key_name);
    // Unknown keys and non-positive amounts do nothing, so a count never goes down.
    if (!d || amount <= 0) return false;
    const auto day = utc_day(now_ms);
    ensure_rows(c, user_id, day);
    // Only an unfinished mission moves; the row that reaches the goal is completed in the same statement.
    const auto r = c.exec("UPDATE user_missions SET current_count = CASE WHEN current_count + $1 >= $2 THEN $2 ELSE current_count + $1 END, "
                          "completed_at = CASE WHEN current_count + $1 >= $2 THEN $3 ELSE NULL END "
                          "WHERE user_id = $4 AND day = $5 AND key_name = $6 AND completed_at IS NULL "
                          "RETURNING completed_at",
                          amount, d->goal_count, now_ms, user_id, day, d->key_name);
    // No row means the mission was already complete, since the WHERE skips it. A null completed_at
    // means the count is still below the goal: with a goal of 5, count 3 plus 1 stays open, while
    // count 3 plus 4 is capped at 5 and completes. The reward is therefore paid once per mission
    // and day.
    if (r.empty() || r.first().is_null("completed_at")) return false;
    grant_reward(c, user_id, *d, now_ms);
    return true;
}

bool check_in(store::Connection& c, std::int64_t user_id, std::int64_t now_ms) {
    const auto r = c.exec("INSERT INTO daily_check_ins (user_id, day, checked_in_at) VALUES ($1, $2, $3) "
                          "ON CONFLICT (user_id, day) DO NOTHING",
                          user_id, utc_day(now_ms), now_ms);
    // Zero changes means today's row already exists, so a second check-in that day returns false
    // and grants nothing.
    if (r.changes == 0) return false;
    // The first check-in of the day also advances daily_login; that call's result is not used.
    record_progress(c, user_id, "daily_login", now_ms);
    return true;
}

// Level figures come from level_for_xp on the stored XP; last_spin_date is always null.
json::object player_stats(const store::Row& user) {
    const auto xp = user.integer("xp");
    const auto info = users::level_for_xp(xp);
    return {{"level", info.level},
            {"currentXp", info.current_xp},
            {"xpForNextLevel", info.xp_for_next},
            {"xp", xp},
            {"coins", user.integer("coins")},
            {"last_spin_date", nullptr}};
}

}  // namespace zn::features::missions

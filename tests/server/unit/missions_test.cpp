// Daily missions: levels from total XP, the UTC day and its reset, per-day rows, progress that
// completes a mission once with its reward and event, and the check-in that counts once a day.
#include "features/users/levels.hpp"
#include "features/missions/missions.hpp"
#include "social_test_support.hpp"

namespace zn::features::missions {
namespace {
namespace json = boost::json;

// Milliseconds in one day.
constexpr std::int64_t kDay = 86'400'000;
// Subtracting the remainder modulo kDay rounds the timestamp down to UTC midnight, and adding half
// a day gives noon, which keeps every test time clear of a day boundary.
constexpr std::int64_t kNoon = 1'700'000'000'000 - 1'700'000'000'000 % kDay + kDay / 2;  // 2023-11-14 12:00 UTC

// Level n spans n×1000 XP: level 1 covers 0–999, level 2 starts at 1000 and spans 2000, and level
// 3 starts at 3000 and spans 3000. For example, 2500 gives level 2 with 1500 of 2000, which is
// 75%. Negative XP counts as 0, and the percent truncates, so 999 gives 99.
TEST(Levels, TotalXpGivesLevelAndProgressInsideIt) {
    struct Case {
        std::int64_t xp, level, current, next, percent;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 1000, 0},       {-5, 1, 0, 1000, 0},       {999, 1, 999, 1000, 99},
        {1000, 2, 0, 2000, 0},    {2500, 2, 1500, 2000, 75}, {3000, 3, 0, 3000, 0},
        {6000, 4, 0, 4000, 0},    {5999, 3, 2999, 3000, 99},
    };
    for (const auto& k : cases) {
        const auto info = users::level_for_xp(k.xp);
        EXPECT_EQ(info.level, k.level) << k.xp;
        EXPECT_EQ(info.current_xp, k.current) << k.xp;
        EXPECT_EQ(info.xp_for_next, k.next) << k.xp;
        EXPECT_EQ(users::level_percent(k.xp), k.percent) << k.xp;
    }
}

TEST(MissionDay, DaysAndResetFollowUtcMidnight) {
    const std::int64_t midnight = kNoon - kDay / 2;
    EXPECT_EQ(utc_day(midnight), "2023-11-14");
    EXPECT_EQ(utc_day(midnight - 1), "2023-11-13");
    EXPECT_EQ(utc_day(kNoon), "2023-11-14");
    // The reset counts down to the next UTC midnight; exactly at midnight a full day remains,
    // never zero.
    EXPECT_EQ(ms_to_reset(kNoon), kDay / 2);
    EXPECT_EQ(ms_to_reset(midnight), kDay);
    EXPECT_EQ(ms_to_reset(midnight - 1), 1);
}

// Each test gets a new user, ana, and every store call runs inside write().
class Missions : public zn::testing::SocialTest {
protected:
    std::int64_t ana = add_user("ana");

    // Finds a mission by key in the list for the day of `now`. An unknown key records a test
    // failure and returns an empty object, so the test can continue.
    json::object mission(std::string_view key, std::int64_t now = kNoon) {
        const auto list = write([&](store::Connection& c) { return list_missions(c, ana, now); });
        for (const auto& m : list)
            if (m.at("key_name").as_string() == key) return m.as_object();
        ADD_FAILURE() << "no mission " << key;
        return {};
    }
    // Returns true only on the call that completes the mission.
    bool progress(std::string_view key, std::int64_t now = kNoon) {
        return write([&](store::Connection& c) { return record_progress(c, ana, key, now); });
    }
    store::Row user() {
        return write([&](store::Connection& c) { return *users::find_by_id(c, ana); });
    }
};

TEST_F(Missions, EveryUserHasTheFiveDailyMissionsEachDay) {
    const auto list = write([&](store::Connection& c) { return list_missions(c, ana, kNoon); });
    std::vector<std::string> keys;
    for (const auto& m : list) {
        keys.emplace_back(m.at("key_name").as_string());
        for (auto field : {"title", "current_count", "goal_count", "reward_coins", "reward_xp", "is_completed"})
            EXPECT_TRUE(m.as_object().contains(field)) << field;
        EXPECT_EQ(m.at("is_completed"), json::value(false));
        EXPECT_EQ(m.at("current_count"), json::value(0));
    }
    // Missions come back in this fixed order.
    EXPECT_EQ(keys, (std::vector<std::string>{"daily_login", "send_message", "create_post", "update_profile",
                                              "follow_user"}));
    EXPECT_EQ(mission("send_message").at("title"), json::value("Envía 5 mensajes"));
}

TEST_F(Missions, AMissionCompletesOnceAtItsGoalWithItsRewardAndEvent) {
    // Drops events queued earlier, such as during setup, so later counts see only this test's
    // events.
    take_events();
    const auto goal = mission("send_message").at("goal_count").as_int64();
    const auto coins = mission("send_message").at("reward_coins").as_int64();
    const auto xp = mission("send_message").at("reward_xp").as_int64();
    // Each of the first goal−1 steps leaves the mission open and emits no event.
    for (std::int64_t i = 1; i < goal; ++i) EXPECT_FALSE(progress("send_message"));
    EXPECT_EQ(mission("send_message").at("current_count"), json::value(goal - 1));
    EXPECT_TRUE(take_events().empty());

    EXPECT_TRUE(progress("send_message"));
    EXPECT_FALSE(progress("send_message")) << "a completed mission does not pay twice";
    const auto m = mission("send_message");
    EXPECT_EQ(m.at("is_completed"), json::value(true));
    EXPECT_EQ(m.at("current_count"), json::value(goal));
    EXPECT_EQ(user().integer("coins"), coins);
    EXPECT_EQ(user().integer("xp"), xp);

    const auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "mission_completed");
    EXPECT_EQ(events[0].payload.at("title"), json::value("Envía 5 mensajes"));
    EXPECT_EQ(events[0].payload.at("reward"), json::value(coins));

    // Listing the next day returns fresh rows that are not completed.
    EXPECT_FALSE(mission("send_message", kNoon + kDay).at("is_completed").as_bool()) << "a new day starts over";
    // An unknown key is ignored and reports no completion.
    EXPECT_FALSE(progress("no_such_mission"));
}

TEST_F(Missions, RewardsRaiseTheLevel) {
    // XP is set just below the 1000 needed for level 2, so the follow_user reward must be at least
    // 10 XP to raise the stored level.
    write([&](store::Connection& c) { c.exec("UPDATE users SET xp = 990 WHERE id = $1", ana); });
    ASSERT_TRUE(progress("follow_user"));
    EXPECT_EQ(user().integer("level"), 2);
    const auto stats = player_stats(user());
    EXPECT_EQ(stats.at("level"), json::value(2));
    EXPECT_EQ(stats.at("xpForNextLevel"), json::value(2000));
    // currentXp is the XP above the 1000 at which level 2 begins.
    EXPECT_EQ(stats.at("currentXp"), json::value(user().integer("xp") - 1000));
}

TEST_F(Missions, CheckInCountsOncePerUtcDay) {
    // kNoon + kDay/2 is the next UTC midnight. Calls later on the same day, including the last
    // millisecond before midnight, don't count; midnight counts for the new day, and noon of that
    // day doesn't count again.
    const std::vector<std::pair<std::int64_t, bool>> calls = {
        {kNoon, true}, {kNoon + 1000, false}, {kNoon + kDay / 2 - 1, false}, {kNoon + kDay / 2, true}, {kNoon + kDay, false},
    };
    for (const auto& [now, first] : calls)
        EXPECT_EQ(write([&](store::Connection& c) { return check_in(c, ana, now); }), first) << now;
    // With the default time, the mission for the first day is completed.
    EXPECT_TRUE(mission("daily_login").at("is_completed").as_bool());
    const auto events = take_events();
    // Two counted check-ins on two days give exactly two completion events.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.name == "mission_completed"; }), 2)
        << "one completed login mission per day";
}

}  // namespace
}  // namespace zn::features::missions

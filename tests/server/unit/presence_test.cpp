// Stored presence: what friends are told ("friend_status_update") and what profiles show, through
// online, playing, clearing the application, going offline and a server restart.
#include "features/presence/status.hpp"
#include "social_test_support.hpp"

namespace zn::features::presence {
namespace {
namespace json = boost::json;

// Each test gets a fresh user from SocialTest's add_user, and every helper below asks about that
// user's id.
class Presence : public zn::testing::SocialTest {
protected:
    std::int64_t ana = add_user("ana");

    json::object event() {
        // Both helpers query the store again on every call rather than keeping a result, so each
        // check below reflects the most recent write.
        return write([&](store::Connection& c) { return status_event(c, ana); });
    }
    json::object profile() {
        return write([&](store::Connection& c) { return profile_fields(c, ana); });
    }
};

TEST_F(Presence, StatusThroughASession) {
    // With no presence ever written, the event still carries the user id and reports offline with
    // null app, icon and last-seen fields.
    EXPECT_EQ(event(), json::parse(R"({"userId":)" + std::to_string(ana) +
                                   R"(,"isOnline":false,"currentApp":null,"currentAppIcon":null,"lastSeenAt":null})"))
        << "a user never seen is offline with no last-seen time";

    write([&](store::Connection& c) { set_online(c, ana); });
    EXPECT_EQ(event().at("isOnline"), json::value(true));

    write([&](store::Connection& c) {
        set_current_app(c, ana, CurrentApp{"game.exe", "Juego", "/uploads/app_icons/g.png"}, 1'700'000'000'000);
    });
    EXPECT_EQ(event().at("currentApp"), json::value("Juego"));
    EXPECT_EQ(event().at("currentAppIcon"), json::value("/uploads/app_icons/g.png"));

    // Passing std::nullopt clears only the current app: the user stays online and the profile
    // keeps the game that was just cleared.
    write([&](store::Connection& c) { set_current_app(c, ana, std::nullopt, 1'700'000'050'000); });
    EXPECT_TRUE(event().at("currentApp").is_null());
    EXPECT_EQ(event().at("isOnline"), json::value(true)) << "no application is still online";
    EXPECT_EQ(profile().at("last_played_game"), json::value("Juego")) << "clearing keeps the last game";

    write([&](store::Connection& c) {
        set_current_app(c, ana, CurrentApp{"other.exe", "Otro", std::nullopt}, 1'700'000'060'000);
        // Going offline while an app is set hides it from the event, but the profile still takes
        // it as the last played game, with a null icon because none was given.
        set_offline(c, ana, 1'700'000'100'000);
    });
    const auto offline = event();
    EXPECT_EQ(offline.at("isOnline"), json::value(false));
    EXPECT_TRUE(offline.at("currentApp").is_null()) << "nobody plays while offline";
    EXPECT_EQ(offline.at("lastSeenAt"), json::value("2023-11-14T22:15:00.000Z"));
    const auto p = profile();
    EXPECT_EQ(p.at("last_played_game"), json::value("Otro"));
    EXPECT_TRUE(p.at("last_played_game_icon_url").is_null());
    // Times are passed in milliseconds: the 40 000 gap between the last set_current_app and
    // set_offline shows up as 40 seconds between last_played_at and last_seen_at.
    EXPECT_EQ(p.at("last_played_at"), json::value("2023-11-14T22:14:20.000Z"));
    EXPECT_EQ(p.at("last_seen_at"), json::value("2023-11-14T22:15:00.000Z"));
}

TEST_F(Presence, ARestartLeavesNobodyOnlineOrPlaying) {
    write([&](store::Connection& c) {
        set_current_app(c, ana, CurrentApp{"game.exe", "Juego", std::nullopt}, 1'700'000'000'000);
        // reset_all_offline models a server restart: it takes users offline, clears the current
        // app and stamps lastSeenAt with the given time, while the profile's last played game
        // survives.
        reset_all_offline(c, 1'700'000'100'000);
    });
    EXPECT_EQ(event().at("isOnline"), json::value(false));
    EXPECT_EQ(event().at("lastSeenAt"), json::value("2023-11-14T22:15:00.000Z")) << "last seen at the restart";
    EXPECT_TRUE(event().at("currentApp").is_null());
    EXPECT_EQ(profile().at("last_played_game"), json::value("Juego"));
}

}  // namespace
}  // namespace zn::features::presence

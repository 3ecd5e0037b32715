// Follows, friendship as a mutual follow, and the friends list (with presence) and public profiles
// built on them.
#include "features/badges/badges.hpp"
#include "features/presence/status.hpp"
#include "features/social/follows.hpp"
#include "features/profiles/profile.hpp"
#include "social_test_support.hpp"

namespace zn::features::social {
namespace {
namespace json = boost::json;

// Each test gets a fresh migrated database with three users. Both helpers run their call in a
// write transaction of its own, so each step commits before the next one reads.
class Social : public zn::testing::SocialTest {
protected:
    // Default member initializers run in declaration order after the base fixture is built, so the
    // database exists first and ana, ben and cid are then created in that order.
    std::int64_t ana = add_user("ana");
    std::int64_t ben = add_user("ben");
    std::int64_t cid = add_user("cid");

    // Returns what toggle_follow returns. The test below gets true when a follow is created and
    // false when the same call removes it.
    bool toggle(std::int64_t a, std::int64_t b) {
        return write([&](store::Connection& c) { return toggle_follow(c, a, b); });
    }
    bool friends(std::int64_t a, std::int64_t b) {
        return write([&](store::Connection& c) { return are_friends(c, a, b); });
    }
};

TEST_F(Social, FollowTogglesAndRefusesSelfAndUnknownUsers) {
    EXPECT_TRUE(toggle(ana, ben));
    // The second toggle of the same pair removes the follow and the third restores it, so one
    // follow from ana to ben remains for the counts below.
    EXPECT_FALSE(toggle(ana, ben));
    EXPECT_TRUE(toggle(ana, ben));
    // A self-follow is refused with status 400 and an id with no user (9999) with 404, both thrown
    // as http::Error.
    EXPECT_EQ(error_of([&] { toggle(ana, ana); }).status, 400);
    EXPECT_EQ(error_of([&] { toggle(ana, 9999); }).status, 404);
    // ben ends with one follower (ana) and follows nobody, since a follow counts on the followed
    // side only.
    const auto counts = write([&](store::Connection& c) { return follow_counts(c, ben); });
    EXPECT_EQ(counts.followers, 1);
    EXPECT_EQ(counts.following, 0);
}

TEST_F(Social, FriendsAreUsersWhoFollowEachOther) {
    toggle(ana, ben);
    EXPECT_FALSE(friends(ana, ben)) << "a one-sided follow is not a friendship";
    toggle(ben, ana);
    // Friendship is checked in both directions once the follow back exists.
    EXPECT_TRUE(friends(ana, ben));
    EXPECT_TRUE(friends(ben, ana));
    // cid never follows ana back, so friend_ids lists ben alone.
    toggle(ana, cid);
    const auto ids = write([&](store::Connection& c) { return friend_ids(c, ana); });
    EXPECT_EQ(ids, std::vector<std::int64_t>{ben});
    toggle(ben, ana);  // ben unfollows
    EXPECT_FALSE(friends(ana, ben));
    // Removing either side of the mutual follow ends the friendship, and ana's friend list becomes
    // empty.
    EXPECT_TRUE(write([&](store::Connection& c) { return friend_ids(c, ana); }).empty());
}

TEST_F(Social, FriendsListShowsOnlineFriendsFirstAndAppsOnlyWhileOnline) {
    // Mutual follows with ben and cid make both of them ana's friends.
    for (auto other : {ben, cid}) {
        toggle(ana, other);
        toggle(other, ana);
    }
    write([&](store::Connection& c) {
        // ben goes offline at 1'700'000'000'000 ms, which the list shows as last_seen_at
        // 2023-11-14T22:13:20.000Z.
        presence::set_offline(c, ben, 1'700'000'000'000);
        presence::set_online(c, cid);
        presence::set_current_app(c, cid, presence::CurrentApp{"game.exe", "Game", "/uploads/app_icons/x.png"},
                                  1'700'000'000'000);
    });
    auto list = write([&](store::Connection& c) { return profiles::friends_with_status(c, ana); });
    ASSERT_EQ(list.size(), 2u);
    // cid, the only online friend, is listed before ben.
    const auto& first = list[0].as_object();
    EXPECT_EQ(first.at("id").as_int64(), cid);
    EXPECT_EQ(first.at("is_online"), json::value(true));
    EXPECT_EQ(first.at("current_app"), json::value("Game"));
    EXPECT_EQ(first.at("current_app_icon"), json::value("/uploads/app_icons/x.png"));
    const auto& second = list[1].as_object();
    EXPECT_EQ(second.at("username"), json::value("ben"));
    EXPECT_EQ(second.at("is_online"), json::value(false));
    EXPECT_TRUE(second.at("current_app").is_null());
    EXPECT_EQ(second.at("last_seen_at"), json::value("2023-11-14T22:13:20.000Z"));

    // cid goes offline while his current app is still set. From then on the list must show no app
    // for any friend.
    write([&](store::Connection& c) { presence::set_offline(c, cid, 1'700'000'100'000); });
    list = write([&](store::Connection& c) { return profiles::friends_with_status(c, ana); });
    for (const auto& f : list) EXPECT_TRUE(f.at("current_app").is_null()) << f;
}

TEST_F(Social, PublicProfileIsViewerSpecificAndKeepsPrivateFieldsOut) {
    // ben ends with two followers (ana, cid) and follows one user (cid), which gives the counts 2
    // and 1 checked below.
    toggle(ana, ben);
    toggle(cid, ben);
    toggle(ben, cid);
    write([&](store::Connection& c) {
        badges::grant(c, ben, badges::create_badge(c, "Pionero", "", "/uploads/badges/p.png"));
        // The app has no icon. ben goes offline after it is set, and the profile still reports it
        // as the last game.
        presence::set_current_app(c, ben, presence::CurrentApp{"game.exe", "Game", std::nullopt}, 1'700'000'000'000);
        presence::set_offline(c, ben, 1'700'000'100'000);
    });
    const auto seen_by_ana = write([&](store::Connection& c) { return profiles::public_profile(c, ana, ben); });
    // ben views his own profile and does not follow himself, so is_followed_by_user is false for
    // him.
    const auto seen_by_ben = write([&](store::Connection& c) { return profiles::public_profile(c, ben, ben); });
    // Fields of the user row that only the owner should see must not appear in another viewer's
    // profile.
    for (auto key : {"email", "acceptedTermsAt"}) EXPECT_FALSE(seen_by_ana.contains(key)) << key;
    EXPECT_EQ(seen_by_ana.at("username"), json::value("ben"));
    EXPECT_EQ(seen_by_ana.at("followers_count"), json::value(2));
    EXPECT_EQ(seen_by_ana.at("following_count"), json::value(1));
    EXPECT_EQ(seen_by_ana.at("is_followed_by_user"), json::value(true));
    EXPECT_EQ(seen_by_ben.at("is_followed_by_user"), json::value(false));
    EXPECT_EQ(seen_by_ana.at("user_badges_data"),
              json::parse(R"([{"name":"Pionero","image_url":"/uploads/badges/p.png"}])"));
    EXPECT_EQ(seen_by_ana.at("last_played_game"), json::value("Game")) << "the last game outlives the session";
    EXPECT_EQ(seen_by_ana.at("is_online"), json::value(false));
    // cid and ben follow each other, so both relationship flags are true from cid's view.
    const auto seen_by_cid = write([&](store::Connection& c) { return profiles::public_profile(c, cid, ben); });
    EXPECT_EQ(seen_by_cid.at("is_followed_by_user"), json::value(true));
    EXPECT_EQ(seen_by_cid.at("is_following_you"), json::value(true));
    // A profile id with no user gives 404.
    EXPECT_EQ(error_of([&] { write([&](store::Connection& c) { return profiles::public_profile(c, ana, 9999); }); }).status, 404);
}

}  // namespace
}  // namespace zn::features::social

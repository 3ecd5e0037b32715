// Badges: a grant queues "badge_unlocked" once, stays unseen until marked, and shows on profiles.
#include "features/badges/badges.hpp"
#include "social_test_support.hpp"

namespace zn::features::badges {
namespace {
namespace json = boost::json;

class Badges : public zn::testing::SocialTest {
protected:
    std::int64_t ana = add_user("ana");
    std::int64_t ben = add_user("ben");
    std::int64_t ceo = write([](store::Connection& c) { return create_badge(c, "CEO", "Fundador", "/uploads/badges/ceo.png"); });
    std::int64_t vip = write([](store::Connection& c) { return create_badge(c, "VIP", "", "/uploads/badges/vip.png"); });

    bool give(std::int64_t user, std::int64_t badge) {
        return write([&](store::Connection& c) { return grant(c, user, badge); });
    }
    json::array unseen_of(std::int64_t user) {
        return write([&](store::Connection& c) { return unseen(c, user); });
    }
};

// Both grants that succeed queue one event each. The repeated CEO grant queues nothing, so three
// calls give two events.
TEST_F(Badges, AGrantIsAnnouncedOnceAndStaysUnseenUntilMarked) {
    // Discards any events queued before the test body, so the count below covers only the three
    // grants.
    take_events();
    EXPECT_TRUE(give(ana, ceo));
    // grant returns false when the user already holds the badge, which is what the fixture's give
    // passes back.
    EXPECT_FALSE(give(ana, ceo));
    EXPECT_TRUE(give(ana, vip));
    const auto events = take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "badge_unlocked");
    EXPECT_EQ(events[0].user_id, ana);
    EXPECT_EQ(events[0].payload.at("name"), json::value("CEO"));
    EXPECT_EQ(events[0].payload.at("image_url"), json::value("/uploads/badges/ceo.png"));

    const auto list = unseen_of(ana);
    ASSERT_EQ(list.size(), 2u);
    // unseen lists badges in grant order. CEO was granted before VIP, so it comes first.
    EXPECT_EQ(list[0].at("name"), json::value("CEO")) << "oldest grant first";
    EXPECT_TRUE(unseen_of(ben).empty());

    // mark_all_seen returns the number of badges it marked, here both of ana's.
    EXPECT_EQ(write([&](store::Connection& c) { return mark_all_seen(c, ana); }), 2);
    EXPECT_TRUE(unseen_of(ana).empty());
    EXPECT_EQ(write([&](store::Connection& c) { return held(c, ana); }).size(), 2u) << "seen badges are still held";
}

TEST_F(Badges, UnknownBadgesAndUsersAreRefused) {
    // 9999 matches none of the fixture's ids, so both the unknown badge and the unknown user are
    // refused with status 404.
    EXPECT_EQ(error_of([&] { give(ana, 9999); }).status, 404);
    EXPECT_EQ(error_of([&] { give(9999, ceo); }).status, 404);
    // A refused grant queues no event.
    EXPECT_TRUE(take_events().empty());
}

}  // namespace
}  // namespace zn::features::badges

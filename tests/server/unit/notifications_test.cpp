// The notification centre: records and their live copies, the one-entry-per-sender rule for
// messages, replaced follower entries, and that nobody can read or change another user's entries.
#include "features/notifications/notifications.hpp"
#include "social_test_support.hpp"

namespace zn::features::notifications {
namespace {
namespace json = boost::json;

// Each test creates three users.
class Notifications : public zn::testing::SocialTest {
protected:
    std::int64_t ana = add_user("ana");
    std::int64_t ben = add_user("ben");
    std::int64_t cid = add_user("cid");

    // Returns the new notification id, or nullopt when nothing was stored.
    std::optional<std::int64_t> send(NewNotification n) {
        return write([&](store::Connection& c) { return notify(c, n); });
    }
    json::array list_of(std::int64_t user) {
        return write([&](store::Connection& c) { return list(c, user); });
    }
};

// The stored record joins the sender's name and avatar, which falls back to the default avatar. An
// is_video_post that wasn't given stays null, and the live event's payload equals the stored
// record exactly.
TEST_F(Notifications, NotifyStoresTheRecordAndQueuesTheSameRecordLive) {
    take_events();
    const auto id = send({.recipient_id = ana, .type = "new_comment", .sender_id = ben, .content = "¡Genial!",
                          .post_id = 5, .comment_id = 9});
    ASSERT_TRUE(id);
    const auto stored = list_of(ana);
    ASSERT_EQ(stored.size(), 1u);
    const auto& r = stored[0].as_object();
    EXPECT_EQ(r.at("notification_id").as_int64(), *id);
    EXPECT_EQ(r.at("type"), json::value("new_comment"));
    EXPECT_EQ(r.at("sender_id"), json::value(ben));
    EXPECT_EQ(r.at("sender_username"), json::value("ben"));
    EXPECT_EQ(r.at("sender_profile_pic_url"), json::value(users::kDefaultAvatar));
    EXPECT_EQ(r.at("content"), json::value("¡Genial!"));
    EXPECT_EQ(r.at("post_id"), json::value(5));
    EXPECT_EQ(r.at("comment_id"), json::value(9));
    EXPECT_EQ(r.at("message_count"), json::value(1));
    EXPECT_EQ(r.at("is_read"), json::value(false));
    EXPECT_TRUE(r.at("is_video_post").is_null());
    EXPECT_TRUE(r.at("created_at").is_string());

    const auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].user_id, ana);
    EXPECT_EQ(events[0].name, "new_notification");
    EXPECT_EQ(events[0].payload, stored[0]);
}

TEST_F(Notifications, NobodyIsNotifiedOfTheirOwnActions) {
    take_events();
    // Sender equal to recipient stores nothing and queues nothing.
    EXPECT_FALSE(send({.recipient_id = ana, .type = "new_follower", .sender_id = ana}));
    EXPECT_TRUE(list_of(ana).empty());
    EXPECT_TRUE(take_events().empty());
}

// Three messages from ben merge into one entry with a count of 3 and the latest text. cid's later
// message gets its own entry, which is listed first.
TEST_F(Notifications, MessagesFromOneSenderShareOneUnreadEntry) {
    for (auto text : {"uno", "dos", "tres"}) send({.recipient_id = ana, .type = "new_message", .sender_id = ben, .content = text});
    send({.recipient_id = ana, .type = "new_message", .sender_id = cid, .content = "hola"});
    auto entries = list_of(ana);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].at("sender_id"), json::value(cid)) << "newest first";
    EXPECT_EQ(entries[1].at("message_count"), json::value(3));
    EXPECT_EQ(entries[1].at("content"), json::value("tres"));

    // Once read, the next message starts a new entry; the read one is left as it was.
    EXPECT_EQ(write([&](store::Connection& c) { return mark_messages_from_read(c, ana, ben); }), 1);
    // After ben's entry is read, "cuatro" starts a new entry, giving the order newest ben entry,
    // cid's entry, then the old read ben entry.
    send({.recipient_id = ana, .type = "new_message", .sender_id = ben, .content = "cuatro"});
    entries = list_of(ana);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].at("message_count"), json::value(1));
    EXPECT_EQ(entries[0].at("is_read"), json::value(false));
    EXPECT_EQ(entries[2].at("message_count"), json::value(3));
    EXPECT_EQ(entries[2].at("is_read"), json::value(true));
    EXPECT_EQ(entries[1].at("is_read"), json::value(false)) << "another sender's entry stays unread";
}

// The second follow from ben removes the first, so only one ben entry remains; it carries the
// second id and is listed after cid's newer entry.
TEST_F(Notifications, AFollowAgainReplacesTheEarlierFollowerEntry) {
    send({.recipient_id = ana, .type = "new_follower", .sender_id = ben});
    const auto second = send({.recipient_id = ana, .type = "new_follower", .sender_id = ben});
    send({.recipient_id = ana, .type = "new_follower", .sender_id = cid});
    const auto entries = list_of(ana);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].at("notification_id"), json::value(*second));
}

// entries[0] is cid's mention, the newest. On ben's post, is_friend is kept and the missing video
// flag stays null.
TEST_F(Notifications, FlagsOfPostNotifications) {
    send({.recipient_id = ana, .type = "new_post", .sender_id = ben, .post_id = 1, .is_friend = true});
    send({.recipient_id = ana, .type = "new_mention_comment", .sender_id = cid, .post_id = 2, .is_video_post = true});
    const auto entries = list_of(ana);
    EXPECT_EQ(entries[0].at("is_video_post"), json::value(true));
    EXPECT_EQ(entries[1].at("is_friend"), json::value(true));
    EXPECT_TRUE(entries[1].at("is_video_post").is_null());
}

// Every operation takes the acting user and changes only rows that user received.
TEST_F(Notifications, OnlyTheRecipientReadsChangesOrDeletesAnEntry) {
    const auto mine = *send({.recipient_id = ana, .type = "new_follower", .sender_id = ben});
    send({.recipient_id = ana, .type = "new_message", .sender_id = ben, .content = "hola"});
    const auto others = *send({.recipient_id = ben, .type = "new_follower", .sender_id = ana});

    struct Case {
        const char* what;
        std::function<std::int64_t(store::Connection&)> op;
        std::int64_t changed;
    };
    // Each operation returns a count of rows changed, and find_record is turned into 0 or 1. The
    // cases run in order, so "read all own" changes 1 because only the message entry is still
    // unread after mine was marked read.
    const std::vector<Case> cases = {
        {"read another's entry", [&](auto& c) { return mark_read(c, ana, others); }, 0},
        {"delete another's entry", [&](auto& c) { return remove(c, ana, others); }, 0},
        {"read another's messages", [&](auto& c) { return mark_messages_from_read(c, cid, ben); }, 0},
        {"find another's entry", [&](auto& c) { return std::int64_t(find_record(c, ana, others).has_value()); }, 0},
        {"read own entry", [&](auto& c) { return mark_read(c, ana, mine); }, 1},
        {"read all own", [&](auto& c) { return mark_all_read(c, ana); }, 1},
        {"delete own entry", [&](auto& c) { return remove(c, ana, mine); }, 1},
    };
    for (const auto& k : cases) EXPECT_EQ(write(k.op), k.changed) << k.what;
    // ben's entry is untouched by ana's attempts.
    EXPECT_EQ(list_of(ben).at(0).at("is_read"), json::value(false));
    // Deleting mine leaves only the message entry.
    EXPECT_EQ(list_of(ana).size(), 1u);
}

}  // namespace
}  // namespace zn::features::notifications

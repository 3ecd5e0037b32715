// Group rules over a real SQLite database: the role ordering that picks a member's identity, the
// effective permissions of members, former members and strangers, and the multipart form reader
// of group creation.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "app_test_support.hpp"
#include "features/chat/store.hpp"
#include "features/groups/groups.hpp"
#include "features/groups/photos.hpp"
#include "http/multipart.hpp"
#include "http/response.hpp"

namespace zn::features::groups {
namespace {
using zn::testing::TempDir;

// Builds a Role with just an id, a display_order and permissions, the inputs these score checks
// vary; every other field keeps its default.
Role role(std::int64_t id, std::int64_t order, RolePermissions p = {}) {
    Role r;
    r.id = id;
    r.display_order = order;
    r.permissions = p;
    return r;
}

TEST(GroupRoles, ScoreOrdersManualPositionThenWeightThenId) {
    RolePermissions admin;
    admin.is_admin = true;
    RolePermissions muter;
    muter.can_mute = true;
    // A display_order of 0 wins over 999 even when the 999 role is admin, so the manual position
    // is compared before any permission weight.
    EXPECT_GT(role_score(role(1, 0)), role_score(role(2, 999, admin))) << "a manual first place outranks an admin role";
    EXPECT_GT(role_score(role(1, 1)), role_score(role(2, 2)));
    // At equal display_order the permissions decide: an admin role outranks one that can only
    // mute.
    EXPECT_GT(role_score(role(1, 999, admin)), role_score(role(2, 999, muter)));
    EXPECT_GT(role_score(role(8, 999)), role_score(role(3, 999))) << "equal weight: the higher id first";
    // With default permissions the score is 60 plus id/1e6, so id 5 gives 60.000005; that fraction
    // is also what put id 8 (…0.000008) above id 3 (…0.000003) in the check before.
    EXPECT_DOUBLE_EQ(role_score(role(5, 999)), 60 + 5 / 1e6) << "six sending switches on by default";
}

class GroupAccess : public ::testing::Test {
protected:
    // Members are built in declaration order, dir then db then lease then c, and each one uses the
    // one before it, so the fields below must keep that order.
    GroupAccess() : db(zn::testing::migrated_database(dir)), lease(db->acquire()), c(*lease) {
        // The tests below address these users as ids 1 to 4, relying on a fresh database numbering
        // them in insert order.
        for (int i = 1; i <= 4; ++i)
            c.exec("INSERT INTO users (email, email_norm, username, username_norm, password_hash, created_at, updated_at) "
                   "VALUES ($1, $1, $2, $2, 'x', 0, 0)",
                   "u" + std::to_string(i) + "@x.es", "user" + std::to_string(i));
        // User 1 creates the group with users 2 and 3 as members, which leaves user 4 outside it.
        group = create_group(c, {"G", "", "", 1, {2, 3}}, 1000);
    }
    // Inserts a role into the test group and returns its id through RETURNING; by default it is
    // not the base role and has display_order 999, so roles added together tie on position.
    std::int64_t add_role(const std::string& permissions_json, bool is_default = false, std::int64_t order = 999) {
        return c.exec("INSERT INTO chat_group_roles (group_id, name, color, icon, is_default, display_order, permissions, created_at) "
                      "VALUES ($1, 'R', '#123456', '', $2, $3, $4, 0) RETURNING id",
                      group, is_default, order, permissions_json)
            .first()
            .integer("id");
    }
    // Assigns a role to a user in this group; it does not change membership status.
    void give(std::int64_t user, std::int64_t role_id) {
        c.exec("INSERT INTO chat_member_roles (group_id, user_id, role_id) VALUES ($1, $2, $3)", group, user, role_id);
    }

    TempDir dir;
    std::unique_ptr<store::Database> db;
    store::Database::Lease lease;
    store::Connection& c;
    std::int64_t group = 0;
};

// User 2 goes through three stages: no roles at all, then only the group's default role, then two
// explicit roles on top of it.
TEST_F(GroupAccess, MembersGetTheirRolesOrTheBaseRoleOrTheDefaults) {
    EXPECT_TRUE(access_of(c, group, 2).permissions.can_send_messages) << "no roles, no base role: sending defaults";
    EXPECT_FALSE(access_of(c, group, 2).permissions.can_add_members);
    add_role(R"({"can_send_messages":false,"can_use_music":false})", true);
    EXPECT_FALSE(access_of(c, group, 2).permissions.can_send_messages) << "the base role applies";
    const auto a = add_role(R"({"can_send_messages":false,"can_invite":true,"can_use_music":false})");
    const auto b = add_role(R"({"can_send_messages":true,"can_use_music":false})");
    give(2, a);
    give(2, b);
    const auto access = access_of(c, group, 2);
    // Role a denies sending and role b allows it, and the result is allowed, so a right granted by
    // any role wins over another role's false.
    EXPECT_TRUE(access.permissions.can_send_messages) << "roles add up";
    EXPECT_TRUE(access.permissions.can_invite);
    // can_use_music is false in every role involved, so nothing grants it.
    EXPECT_FALSE(access.permissions.can_use_music);
    EXPECT_EQ(access.role_ids, (std::vector<std::int64_t>{a, b}));
    EXPECT_TRUE(access_of(c, group, 1).permissions.can_use_music) << "the creator holds every right";
    // The role given to user 3 is admin but sets can_send_messages to false, which the next check
    // shows has no effect.
    give(3, add_role(R"({"is_admin":true,"can_send_messages":false})"));
    EXPECT_TRUE(access_of(c, group, 3).permissions.can_send_messages) << "an admin role ignores restrictions";
}

TEST_F(GroupAccess, FormerMembersReadUpToTheirDepartureAndStrangersNothing) {
    // Opening users 1 to 3 as participants gives each of them an active place in the group's room
    // before any message is sent.
    const auto room = *chat::parse_room(chat::group_room(group));
    for (auto u : {1, 2, 3}) chat::open_participant(c, room.key, u);
    // "before" is sent at 2000 while user 2 is still a member; "after" is sent at 3000, once the
    // kick is done.
    const auto before = chat::insert_message(c, {room, 1, "antes", std::nullopt, {}}, 2000);
    // The kick is made in two steps, the member status in the group table and the closed chat
    // participant, and the test performs both before reading as user 2.
    c.exec("UPDATE chat_group_members SET status = 'kicked' WHERE group_id = $1 AND user_id = 2", group);
    chat::close_participant(c, room.key, 2);
    const auto after = chat::insert_message(c, {room, 1, "después", std::nullopt, {}}, 3000);

    const auto kicked = chat::viewer_of(c, room, 2);
    EXPECT_TRUE(kicked.can_read);
    EXPECT_FALSE(kicked.can_write);
    EXPECT_TRUE(kicked.group->is_kicked);
    // The cut-off is the departure: the earlier message stays visible and the later one does not,
    // and history returns exactly that one message.
    EXPECT_TRUE(kicked.sees(before));
    EXPECT_FALSE(kicked.sees(after));
    EXPECT_EQ(chat::history(c, room, kicked, 100, 0).messages.size(), 1u);
    // Only the active participants, 1 and 3, are listed.
    EXPECT_EQ(chat::participants(c, room), (std::vector<std::int64_t>{1, 3}));
    chat::clear_for(c, room.key, 2);
    EXPECT_FALSE(chat::viewer_of(c, room, 2).sees(after)) << "clearing does not give a former member new messages";

    // User 4 never joined, so the viewer is marked as a guest, cannot read and has no group
    // permissions.
    const auto stranger = chat::viewer_of(c, room, 4);
    EXPECT_FALSE(stranger.can_read);
    EXPECT_TRUE(stranger.group->is_guest);
    EXPECT_FALSE(access_of(c, group, 4).permissions.can_use_emojis);
}

TEST(GroupForm, MultipartFieldsAndFiles) {
    // One body with three parts: a quoted text value, a JSON text value and a file whose data
    // holds CR LF pairs and a line that starts like the boundary but is not a delimiter.
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nLos \"Cracks\"\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"members\"\r\n\r\n[2,3]\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"groupPhoto\"; filename=\"a;b.png\"\r\nContent-Type: image/png\r\n\r\n"
        "\x89PNG\r\n\x1a\n--XyZ-not-a-boundary\r\n"
        "--XyZ--\r\n";
    const auto boundary = http::form_boundary("multipart/form-data; boundary=XyZ");
    ASSERT_TRUE(boundary);
    const auto form = http::parse_multipart(body, *boundary);
    EXPECT_EQ(form.text("name"), "Los \"Cracks\"");
    EXPECT_EQ(form.text("members"), "[2,3]");
    const auto* photo = form.file("groupPhoto");
    ASSERT_NE(photo, nullptr);
    // The semicolon sits inside the quoted filename, so it must not be taken as a parameter
    // separator.
    EXPECT_EQ(*photo->filename, "a;b.png");
    EXPECT_EQ(photo->content_type, "image/png");
    // The explicit length 28 pins the whole file: 8 leading bytes plus the 20 characters of
    // "--XyZ-not-a-boundary", showing that the part ends only at a real delimiter.
    EXPECT_EQ(photo->data, std::string("\x89PNG\r\n\x1a\n--XyZ-not-a-boundary", 28));
    EXPECT_EQ(picture_extension(photo->data), ".png");
    // A quoted boundary comes back without its quotes, and a parameter after it is not made part
    // of it.
    EXPECT_EQ(http::form_boundary("multipart/form-data; boundary=\"a b\"; charset=x"), "a b");
    EXPECT_FALSE(http::form_boundary("application/json"));
    // Each malformed body must throw http::Error instead of giving a partial form: an empty body,
    // a part header without a colon, a Content-Disposition without a name, and a part with no
    // closing delimiter.
    for (const char* bad : {"", "--XyZ\r\nno-colon\r\n\r\nx\r\n--XyZ--", "--XyZ\r\nContent-Disposition: form-data\r\n\r\nx\r\n--XyZ--",
                            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nunterminated"})
        EXPECT_THROW(http::parse_multipart(bad, "XyZ"), http::Error) << bad;
}

}  // namespace
}  // namespace zn::features::groups

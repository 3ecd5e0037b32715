// Pure chat rules: room names, the content the server builds for relayed media, the mentions it
// reads, and the group permission filter applied to "send_message".
#include <gtest/gtest.h>

#include "features/chat/content.hpp"
#include "features/chat/rooms.hpp"

namespace zn::features::chat {
namespace {

// The two ids are compared as text, and the smaller string comes first whatever the argument
// order. For example, "10" sorts before "9" because '1' < '9'.
TEST(ChatRooms, DirectNamesSortIdsAsText) {
    EXPECT_EQ(direct_room(3, 116), "116-3");
    EXPECT_EQ(direct_room(116, 3), "116-3");
    EXPECT_EQ(direct_room(9, 10), "10-9");
    EXPECT_EQ(direct_room(2, 5), "2-5");
    EXPECT_EQ(group_room(7), "group_7");
}

// Only names that direct_room or group_room would produce are accepted. "3-116" is in the wrong
// text order, "5-5" repeats one id, "05-6" has a leading zero, group_0 uses zero and the 20-digit
// id does not fit in int64.
TEST(ChatRooms, ParsingAcceptsOnlyCanonicalNames) {
    struct Case {
        const char* name;
        bool ok;
        std::int64_t a, b, group;
    };
    // For "116-3" the case expects a=3 and b=116. So a and b hold the ids in numeric order, while
    // key keeps the text order.
    const Case cases[] = {
        {"116-3", true, 3, 116, 0}, {"10-9", true, 9, 10, 0},  {"group_42", true, 0, 0, 42},
        {"3-116", false, 0, 0, 0},  {"5-5", false, 0, 0, 0},    {"05-6", false, 0, 0, 0},
        {"group_", false, 0, 0, 0}, {"group_0", false, 0, 0, 0}, {"group_4x", false, 0, 0, 0},
        {"match_123", false, 0, 0, 0}, {"1-2-3", false, 0, 0, 0}, {"", false, 0, 0, 0},
        {"-1-2", false, 0, 0, 0},   {"99999999999999999999-1", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto room = parse_room(c.name);
        ASSERT_EQ(room.has_value(), c.ok) << c.name;
        if (!room) continue;
        EXPECT_EQ(room->key, c.name);
        EXPECT_EQ(room->a, c.a) << c.name;
        EXPECT_EQ(room->b, c.b) << c.name;
        EXPECT_EQ(room->group_id.value_or(0), c.group) << c.name;
    }
    // partner_of gives the other member of a direct room, and 0 for a user who is not in it.
    EXPECT_EQ(parse_room("116-3")->partner_of(3), 116);
    EXPECT_EQ(parse_room("116-3")->partner_of(7), 0);
}

TEST(ChatContent, RelayedMediaContentInThePagesFormat) {
    // MediaItem is built by position. The encoded forms below show the first field as the id, the
    // third as the preview, the fourth as the audio duration and the last number written at the
    // end of each item.
    const MediaItem photo{"media-1-1", "IMAGE", "data:image/jpeg;base64,AA", "", 10};
    const MediaItem video{"media-1-2", "VIDEO", "", "", 20};
    const MediaItem voice{"audio-9", "AUDIO", "", "0:07", 30};
    // Grid items are joined by _I_ and their fields by _P_. An empty preview leaves an empty
    // field, as in "_P__P_20".
    EXPECT_EQ(media_content({photo, video}, true),
              "[MEDIA_GRID:media-1-1_P_IMAGE_P_data:image/jpeg;base64,AA_P_10_I_media-1-2_P_VIDEO_P__P_20]");
    EXPECT_EQ(media_content({photo}, true), "[MEDIA_GRID:media-1-1_P_IMAGE_P_data:image/jpeg;base64,AA_P_10]");
    // With the flag false, a single image takes the MEDIA_IMAGE form, which leaves out the type
    // field.
    EXPECT_EQ(media_content({photo}, false), "[MEDIA_IMAGE:media-1-1_P_data:image/jpeg;base64,AA_P_10]");
    EXPECT_EQ(media_content({voice}, false), "[AUDIO_V1:audio-9_P_0:07_P_30]");
    // An empty duration is written as 0:00.
    EXPECT_EQ(media_content({MediaItem{"audio-8", "AUDIO", "", "", 5}}, false), "[AUDIO_V1:audio-8_P_0:00_P_5]");
    EXPECT_EQ(temp_copy_extensions("GIF"), (std::vector<std::string>{".jpg", ".gif"}));
    EXPECT_EQ(temp_copy_extensions("AUDIO"), (std::vector<std::string>{".wav"}));
}

TEST(ChatContent, MediaItemsThatWouldBreakTheFormatOrAPathAreRefused) {
    const auto item = [](std::string id, std::string type, std::string preview = "", std::string duration = "") {
        return MediaItem{std::move(id), std::move(type), std::move(preview), std::move(duration), 1};
    };
    EXPECT_FALSE(invalid_media_item(item("media-1700000000000-42", "IMAGE", "data:image/jpeg;base64,/9j+")));
    EXPECT_FALSE(invalid_media_item(item("audio-1", "AUDIO", "", "12:05")));
    // Each bad item would inject a separator (_P_, _I_, ]) or a path part (/, .., a leading dot).
    // The others use an unsupported type, a non-data preview, or an id of 101 characters.
    for (const auto& bad : {item("", "IMAGE"), item("../x", "IMAGE"), item(".hidden", "IMAGE"), item("a_P_b", "IMAGE"),
                            item("a/b", "IMAGE"), item("media-1", "PDF"), item("media-1", "IMAGE", "javascript:x"),
                            item("media-1", "IMAGE", "data:image/png;base64,a_I_b"), item("media-1", "IMAGE", "data:image/png;x]"),
                            item("media-1", "AUDIO", "", "1_P_2"), item(std::string(101, 'a'), "IMAGE")})
        EXPECT_TRUE(invalid_media_item(bad)) << bad.media_id << " " << bad.type << " " << bad.preview;
}

TEST(ChatContent, MentionsOfUsersEveryoneAndRoles) {
    // Only complete, well-formed tags count. [M:x:bad] has a non-numeric id and "[M:7 " is never
    // closed, so users holds only 12. [M:all:...] sets everyone.
    const auto m = find_mentions("hola [M:12:Ana] y [M:all:todos], [R:5:Mods:#ff0000] [M:x:bad] [M:7 [R:9:R:#fff]");
    EXPECT_EQ(m.users, (std::set<std::int64_t>{12}));
    EXPECT_EQ(m.roles, (std::set<std::int64_t>{5, 9}));
    EXPECT_TRUE(m.everyone);
    // Emoji tags like [E:...] are not mentions and do not set everyone.
    EXPECT_FALSE(find_mentions("sin menciones [E:cat.webp]").everyone);
}

// A sticker path or image URL is a sticker only when it is the whole content. Any text before it
// makes the content text.
TEST(ChatContent, KindsInThePagesOrder) {
    const std::pair<const char*, ContentKind> cases[] = {
        {"[MUSIC_V1]{\"title\":\"x\"}", ContentKind::music},
        {"[AUDIO_V1:a_P_0:03_P_9]", ContentKind::voice},
        {"[MEDIA_GRID:m_P_IMAGE_P__P_1]", ContentKind::media},
        {"/uploads/stickers/a.webp", ContentKind::sticker},
        {"https://media.giphy.com/media/x/giphy.gif", ContentKind::sticker},
        {"https://example.com/a.PNG", ContentKind::sticker},
        {"[E:x.webp] /uploads/stickers/a.webp", ContentKind::text},
        {"mira https://example.com/a.png", ContentKind::text},
        {"jugad [WEBAPP:https://a.b/app|Juego]", ContentKind::webapp},
        {"hola", ContentKind::text},
    };
    for (const auto& [content, kind] : cases) EXPECT_EQ(content_kind(content), kind) << content;
}

TEST(ChatContent, GroupPermissionFilter) {
    groups::RolePermissions emojis_only;
    // Starts from default permissions and withdraws only plain text, so emojis and emoji tags must
    // still pass.
    emojis_only.can_send_messages = false;
    groups::RolePermissions nothing = emojis_only;
    nothing.can_use_emojis = false;
    groups::RolePermissions no_stickers;
    no_stickers.can_use_stickers = false;
    no_stickers.can_use_music = false;
    struct Case {
        const char* content;
        const groups::RolePermissions& perms;
        bool allowed;
    };
    // The keycap "1️⃣" counts as an emoji while a bare "1" does not. Skin tones, ZWJ families and
    // [E:] tags all count as emojis too.
    const Case cases[] = {
        {"hola 😀", emojis_only, false},
        {"hola", emojis_only, false},
        {"😀", emojis_only, true},
        {"👍🏽❤️ 👨‍👩‍👧", emojis_only, true},
        {"[E:cat.webp][E:dog.json]", emojis_only, true},
        {"1️⃣", emojis_only, true},
        {"1", emojis_only, false},
        {"😀", nothing, false},
        {"[E:cat.webp]", nothing, false},
        {"/uploads/stickers/a.webp", no_stickers, false},
        {"[MUSIC_V1]{}", no_stickers, false},
        {"hola [E:cat.webp]", no_stickers, true},
        {"[MEDIA_GRID:m_P_IMAGE_P__P_1]", groups::RolePermissions{}, true},
    };
    // group_refusal returns an optional refusal message, and an empty result means the content is
    // allowed.
    for (const auto& c : cases) EXPECT_EQ(!group_refusal(c.content, c.perms), c.allowed) << c.content;
    EXPECT_EQ(*group_refusal("hola 😀", emojis_only), "Tu rol no permite enviar texto.");
    // Whitespace alone is not treated as emoji-only content.
    EXPECT_FALSE(only_emojis("   "));
}

}  // namespace
}  // namespace zn::features::chat

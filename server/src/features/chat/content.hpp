#pragma once
// The message content format on the server side: building the content of relayed media (albums
// and voice notes arrive without content) and reading the mentions a text carries.
//   album:  "[MEDIA_GRID:" + items joined by "_I_" + "]", each item id "_P_" type "_P_" preview "_P_" size
//   single: "[MEDIA_" + type + ":" + id + "_P_" + preview + "_P_" + size + "]"
//   voice:  "[AUDIO_V1:" + id + "_P_" + duration + "_P_" + size + "]"
// Mentions inside text: "[M:" + user id or "all" + ":" + name + "]", "[R:" + role id + ":" + name + ":" + colour + "]".
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/groups/groups.hpp"

namespace zn::features::chat {

// The kind of a message's content, tested in the pages' order.
enum class ContentKind { music, voice, media, sticker, webapp, text };
ContentKind content_kind(std::string_view content);

// True when the text holds nothing but custom emoji tags and Unicode emoji sequences (and spaces).
bool only_emojis(std::string_view content);

// Why a group member with these permissions may not send this content over "send_message", or
// nullopt when they may. Text needs `can_send_messages` (or, with `can_use_emojis`, nothing but
// emojis); custom emojis need `can_use_emojis`; stickers, music, photos and voice their own switch.
std::optional<std::string> group_refusal(std::string_view content, const groups::RolePermissions& p);

struct MediaItem {
    std::string media_id;  // "media-…" or "audio-…": letters, digits, "-" and "." only
    std::string type;      // "IMAGE", "VIDEO", "GIF" or "AUDIO"
    std::string preview;   // tiny "data:image/…" URL, or empty
    std::string duration;  // voice notes: "m:ss"
    std::uint64_t size = 0;
};

// Why an item cannot be relayed, or nullopt when it can. Ids, previews and durations end up inside
// the content's brackets and in file names, so they may not contain the format's separators.
std::optional<std::string> invalid_media_item(const MediaItem& item);

// The content of a new relayed message: an album when `grid`, a voice note for a single AUDIO item,
// otherwise a single media tag. Items must be valid.
std::string media_content(const std::vector<MediaItem>& items, bool grid);

struct Mentions {
    std::set<std::int64_t> users;
    std::set<std::int64_t> roles;
    bool everyone = false;
};
Mentions find_mentions(std::string_view content);

// File extensions under which a temporary copy of an item is served: the chat asks ".jpg" for
// pictures (GIFs included), ".mp4" for videos and ".wav" for voice notes; the group gallery asks
// ".gif" for GIFs.
std::vector<std::string> temp_copy_extensions(std::string_view type);

}  // namespace zn::features::chat

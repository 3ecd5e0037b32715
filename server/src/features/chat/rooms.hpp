#pragma once
// Conversation keys. A conversation is named like its realtime room, and that name is also its key
// in the database:
//   direct: the two user ids as text, sorted in text order (not numeric order) and joined by "-"
//           (users 3 and 116 share "116-3");
//   group:  "group_" + group id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn::features::chat {

std::string direct_room(std::int64_t a, std::int64_t b);
std::string group_room(std::int64_t group_id);

struct Room {
    std::string key;                      // the normalised room name
    std::optional<std::int64_t> group_id; // set for a group
    std::int64_t a = 0, b = 0;            // the two users of a direct room (a < b numerically)

    bool is_group() const { return group_id.has_value(); }
    // The other user of a direct room (0 when `me` is not one of the two).
    std::int64_t partner_of(std::int64_t me) const { return me == a ? b : me == b ? a : 0; }
};

// Parses a room name ("116-3", "group_7"); nullopt for anything else (match rooms included).
// A direct name whose ids are not in text order, repeat one id or have leading zeros is refused.
std::optional<Room> parse_room(std::string_view name);


}  // namespace zn::features::chat

#pragma once
// Reading the fields of realtime payloads and REST bodies: ids arrive as numbers or as text.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/chat/rooms.hpp"

namespace zn::features::chat {

// A positive id from a number or a decimal text; nullopt otherwise.
std::optional<std::int64_t> id_of(const boost::json::value* v);
inline std::optional<std::int64_t> id_field(const boost::json::object& o, std::string_view key) {
    return id_of(o.if_contains(key));
}
// A text field ("" when absent or not text).
std::string text_field(const boost::json::object& o, std::string_view key);
// True for true, non-zero numbers and "true"/"1".
bool flag_field(const boost::json::object& o, std::string_view key, bool fallback = false);

// The conversation a payload names for `me`: its room name (`room_key`, "roomName" by default),
// else its group id, else the other user of a direct conversation (`receiver_id` or `receiverId`).
std::optional<Room> room_of_payload(const boost::json::object& o, std::int64_t me, std::string_view room_key = "roomName");

}  // namespace zn::features::chat

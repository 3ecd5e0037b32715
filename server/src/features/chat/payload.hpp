#pragma once
// The conversation a realtime payload or REST body names (field readers: http/params.hpp).
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/chat/rooms.hpp"

namespace zn::features::chat {

// The conversation a payload names for `me`: its room name (`room_key`, "roomName" by default),
// else its group id, else the other user of a direct conversation (`receiver_id` or `receiverId`).
std::optional<Room> room_of_payload(const boost::json::object& o, std::int64_t me, std::string_view room_key = "roomName");

}  // namespace zn::features::chat

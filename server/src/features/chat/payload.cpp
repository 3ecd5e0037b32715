/*
 * Resolves the conversation a payload names. The order is: a non-empty room name string, then a
 * group id, then the other user of a direct conversation, tried as receiver_id and then
 * receiverId.
 */
#include "features/chat/payload.hpp"

#include "http/params.hpp"

namespace zn::features::chat {

std::optional<Room> room_of_payload(const boost::json::object& o, std::int64_t me, std::string_view room_key) {
    if (const auto* r = o.if_contains(room_key); r && r->is_string() && !r->get_string().empty())
        return parse_room(r->get_string());
    if (const auto g = http::id_value(o, "group_id")) return parse_room(group_room(*g));
    for (const auto* key : {"receiver_id", "receiverId"})
        if (const auto u = http::id_value(o, key); u && *u != me) return parse_room(direct_room(me, *u));
    return std::nullopt;
}

}  // namespace zn::features::chat

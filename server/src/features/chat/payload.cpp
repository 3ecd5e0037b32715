#include "features/chat/payload.hpp"

namespace zn::features::chat {

std::optional<std::int64_t> id_of(const boost::json::value* v) {
    if (!v) return std::nullopt;
    if (v->is_int64() && v->get_int64() > 0) return v->get_int64();
    if (v->is_uint64() && v->get_uint64() > 0 && v->get_uint64() < (1ull << 62)) return std::int64_t(v->get_uint64());
    if (v->is_double() && v->get_double() >= 1 && v->get_double() < 1e15 &&
        v->get_double() == double(std::int64_t(v->get_double())))
        return std::int64_t(v->get_double());
    if (v->is_string()) return parse_id(v->get_string());
    return std::nullopt;
}

std::string text_field(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool flag_field(const boost::json::object& o, std::string_view key, bool fallback) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return fallback;
    if (v->is_bool()) return v->get_bool();
    if (v->is_int64()) return v->get_int64() != 0;
    if (v->is_uint64()) return v->get_uint64() != 0;
    if (v->is_string()) return v->get_string() == "true" || v->get_string() == "1";
    return fallback;
}

std::optional<Room> room_of_payload(const boost::json::object& o, std::int64_t me, std::string_view room_key) {
    if (const auto* r = o.if_contains(room_key); r && r->is_string() && !r->get_string().empty())
        return parse_room(r->get_string());
    if (const auto g = id_field(o, "group_id")) return parse_room(group_room(*g));
    for (const auto* key : {"receiver_id", "receiverId"})
        if (const auto u = id_field(o, key); u && *u != me) return parse_room(direct_room(me, *u));
    return std::nullopt;
}

}  // namespace zn::features::chat

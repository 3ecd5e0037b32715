/*
 * Builds and parses conversation keys so that every room has a single spelling.
 */
#include "features/chat/rooms.hpp"
#include "http/params.hpp"

#include <algorithm>
#include <charconv>

namespace zn::features::chat {

std::string direct_room(std::int64_t a, std::int64_t b) {
    std::string x = std::to_string(a), y = std::to_string(b);
    // Text comparison: for 3 and 116, "116" sorts before "3", giving "116-3".
    if (y < x) std::swap(x, y);
    return x + "-" + y;
}

std::string group_room(std::int64_t group_id) { return "group_" + std::to_string(group_id); }

std::optional<Room> parse_room(std::string_view name) {
    constexpr std::string_view kGroup = "group_";
    if (name.starts_with(kGroup)) {
        const auto id = http::parse_id(name.substr(kGroup.size()));
        if (!id) return std::nullopt;
        // The group key is rebuilt from the parsed id; a and b stay 0.
        return Room{group_room(*id), *id, 0, 0};
    }
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto x = http::parse_id(name.substr(0, dash));
    const auto y = http::parse_id(name.substr(dash + 1));
    if (!x || !y || *x == *y) return std::nullopt;
    // Rebuilding rejects every other spelling: "3-116" rebuilds as "116-3" and is refused.
    if (direct_room(*x, *y) != name) return std::nullopt;
    // a and b are ordered numerically: "116-3" gives a = 3, b = 116.
    return Room{std::string(name), std::nullopt, std::min(*x, *y), std::max(*x, *y)};
}

}  // namespace zn::features::chat

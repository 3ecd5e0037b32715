#include "features/chat/rooms.hpp"

#include <algorithm>
#include <charconv>

namespace zn::features::chat {

std::optional<std::int64_t> parse_id(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.front() == '0') return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

std::string direct_room(std::int64_t a, std::int64_t b) {
    std::string x = std::to_string(a), y = std::to_string(b);
    if (y < x) std::swap(x, y);
    return x + "-" + y;
}

std::string group_room(std::int64_t group_id) { return "group_" + std::to_string(group_id); }

std::optional<Room> parse_room(std::string_view name) {
    constexpr std::string_view kGroup = "group_";
    if (name.starts_with(kGroup)) {
        const auto id = parse_id(name.substr(kGroup.size()));
        if (!id) return std::nullopt;
        return Room{group_room(*id), *id, 0, 0};
    }
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto x = parse_id(name.substr(0, dash));
    const auto y = parse_id(name.substr(dash + 1));
    if (!x || !y || *x == *y) return std::nullopt;
    if (direct_room(*x, *y) != name) return std::nullopt;
    return Room{std::string(name), std::nullopt, std::min(*x, *y), std::max(*x, *y)};
}

}  // namespace zn::features::chat

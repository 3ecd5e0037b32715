#pragma once
// Usernames as people see them: no character that shows nothing or changes how the rest shows
// (format characters such as the right-to-left override, zero-width and tag characters, the byte
// order mark, Hangul fillers, line and paragraph separators, spaces other than " "), and no name that
// looks like an existing one: two names clash when their confusable skeletons (Unicode TR39, ICU's
// spoof checker), taken before and after case folding, are equal ("bob", "BOB" and "bоb" with a
// Cyrillic "о"; "paypal" and "paypaI"; "rn" and "m").
#include <string>
#include <string_view>

namespace zn::features::users {

// True when the UTF-8 text holds a character a username may not have (see above); also for invalid UTF-8.
bool has_invisible_characters(std::string_view utf8);

// The confusable skeleton of the name, case folded (UTF-8); equal skeletons look alike.
std::string username_skeleton(std::string_view utf8);

}  // namespace zn::features::users

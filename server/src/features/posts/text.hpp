#pragma once
// Text rules of posts that the pages apply too, so the server checks the same thing:
//  - lengths are counted in UTF-16 units (what a page's maxlength and String.length count);
//  - a hashtag is "#" and 2 to 50 letters, digits or underscores of any script, at the start of
//    the text or after a character that is not an ASCII letter, digit or underscore (a longer run
//    counts with its first 50); tags are indexed lower-cased with Unicode rules ("#Ñandú" = "#ñandú");
//  - option texts are compared without regard to case, also beyond ASCII ("Sí" = "sí").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zn::features::posts {

std::size_t utf16_length(std::string_view utf8);
// Unicode lower case (root locale).
std::string lower(std::string_view utf8);
// The distinct hashtags of the text, lower-cased, without "#", in order of first appearance.
std::vector<std::string> hashtags(std::string_view text);
// The first `max_units` UTF-16 units of the text, never splitting a character.
std::string prefix_utf16(std::string_view utf8, std::size_t max_units);

}  // namespace zn::features::posts

// Text conversions shared by the host: UTF-16 to UTF-8 with replacement, UTF-8 clean-up, the
// bounded title rule of the detector and the debug quoting of the start-up log line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zn::text {

// Converts UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view in);
// The same into `out` (replaced), reusing its capacity.
void utf16_to_utf8(std::u16string_view in, std::string& out);

// Converts UTF-8 to UTF-16; every invalid byte sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view in);

// True when `in` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view in);

// Replaces every invalid sequence of `in` with U+FFFD, in place. Allocates only when something
// has to be replaced.
void sanitize_utf8(std::string& in);

// Number of UTF-16 code units `in` takes (invalid bytes count as one unit each, as U+FFFD does).
std::size_t utf16_length(std::string_view in);

// Keeps at most `max_units` UTF-16 units of a UTF-8 text, the way a fixed UTF-16 buffer cuts a
// window title: a pair of surrogates split by the cut leaves its first half, which becomes U+FFFD.
std::string truncate_utf16_units(std::string_view in, std::size_t max_units);

// Quotes a string the way a debug print does: "..." with \\, \", \n, \r, \t, \0 escaped and other
// control characters written as \u{hex}. Invalid UTF-8 is replaced first.
std::string debug_quote(std::string_view in);

// Formats a list as ["a", "b"] with each element debug-quoted.
std::string debug_list(const std::vector<std::string>& items);

// Percent-decodes a URL path. Malformed escapes are kept as they are.
std::string percent_decode(std::string_view in);

}  // namespace zn::text

/*
 * Implements the post text rules with ICU. Lengths and prefixes walk UTF-8 one code point at a
 * time with U8_NEXT, counting two UTF-16 units for a code point above 0xFFFF and one otherwise.
 * lower() round-trips through an ICU UnicodeString lowered with the root locale. hashtags() scans
 * for '#' and gathers the tag characters that follow it.
 */
#include "features/posts/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace zn::features::posts {
namespace {

// A tag character is an underscore or any code point in a Unicode letter or number category.
bool tag_char(UChar32 c) {
    return c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Only ASCII counts as a word character before '#': "a#bc" gives no tag, while "é#bc" gives "bc".
bool ascii_word(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::size_t utf16_length(std::string_view s) {
    std::size_t units = 0;
    std::int32_t i = 0;
    const auto n = std::int32_t(s.size());
    while (i < n) {
        UChar32 c;
        // On ill-formed UTF-8, U8_NEXT yields a negative c and still advances, so each bad
        // sequence counts as one unit.
        U8_NEXT(s.data(), i, n, c);
        units += (c > 0xFFFF) ? 2 : 1;
    }
    return units;
}

std::string prefix_utf16(std::string_view s, std::size_t max_units) {
    std::size_t units = 0;
    std::int32_t i = 0;
    const auto n = std::int32_t(s.size());
    while (i < n) {
        const auto start = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        units += (c > 0xFFFF) ? 2 : 1;
        // Returns the bytes before the code point that would overflow. With max_units 3, "ab😀"
        // reaches 4 units at the emoji and returns "ab".
        if (units > max_units) return std::string(s.substr(0, std::size_t(start)));
    }
    return std::string(s);
}

std::string lower(std::string_view s) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), std::int32_t(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::vector<std::string> hashtags(std::string_view s) {
    std::vector<std::string> out;
    const auto n = std::int32_t(s.size());
    std::int32_t i = 0;
    UChar32 previous = -1;  // none: the start of the text
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        // Any character other than '#', and a '#' right after an ASCII word character, only
        // updates `previous`.
        if (c != '#' || (previous >= 0 && ascii_word(previous))) {
            previous = c;
            continue;
        }
        const std::int32_t start = i;
        std::int32_t end = i;
        int count = 0;
        UChar32 last = c;
        // Collects at most 50 tag characters. The rest of a longer run is then walked as ordinary
        // text, so "#" followed by 60 letters yields just its first 50.
        while (end < n && count < 50) {
            std::int32_t next = end;
            UChar32 d;
            U8_NEXT(s.data(), next, n, d);
            if (!tag_char(d)) break;
            end = next;
            last = d;
            ++count;
        }
        // With fewer than two tag characters only the '#' is consumed. In "##ab" the first '#' is
        // skipped, and the second, preceded by '#', starts the tag "ab".
        if (count >= 2) {
            auto tag = lower(s.substr(std::size_t(start), std::size_t(end - start)));
            // Deduplication happens after lowering, so "#Ab #ab" yields the single tag "ab".
            if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
            i = end;
            // `previous` becomes the tag's last character, so in "#ab#cd" the second '#' follows
            // 'b' and starts no tag.
            previous = last;
        } else {
            previous = c;
        }
    }
    return out;
}

}  // namespace zn::features::posts

/*
 * Converts between UTF-8, UTF-16 and code points, with U+FFFD for anything malformed. decode_utf8
 * is the single UTF-8 reader for conversion, validation, sanitising, length counting and debug
 * quoting. Each caller moves a byte position forward through it until the input ends. append_utf8
 * and append_utf16 encode one code point at a time. Truncation goes through a full UTF-16 copy, so
 * the cut behaves exactly as a UTF-16 buffer would.
 */
#include "main/text.hpp"

#include <cstdint>
#include <cstdio>

namespace zn::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`. Returns the code point and advances `pos`; an invalid sequence
// yields kReplacement and advances by one byte.
char32_t decode_utf8(std::string_view in, std::size_t& pos, bool& valid) {
    const auto b0 = static_cast<unsigned char>(in[pos]);
    valid = true;
    // ASCII is one byte and can never be invalid.
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the sequence length and its low bits the first payload bits.
    // A continuation byte (0x80–0xBF) or 0xF8 and above leaves len at 0.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    }
    // Advancing one byte on failure makes each following byte start a fresh decode. A final
    // "\xE2\x82" therefore yields two U+FFFD.
    if (len == 0 || pos + len > in.size()) {
        valid = false;
        ++pos;
        return kReplacement;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(in[pos + i]);
        if ((b & 0xC0) != 0x80) {
            valid = false;
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds 6 bits: E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C = U+20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF and
    // encoded surrogates (ED A0 80 is U+D800) are all rejected.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        valid = false;
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

// Expects cp at most U+10FFFF. U+20AC produces E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// U+1F600 minus 0x10000 is 0xF600, giving D800+0x3D = D83D and DC00+0x200 = DE00.
void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Returns -1 for any character that is not a hexadecimal digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    utf16_to_utf8(in, out);
    return out;
}

void utf16_to_utf8(std::u16string_view in, std::string& out) {
    // Clearing rather than reassigning keeps the capacity that callers reuse.
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the low half is then
                // skipped.
                const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                append_utf8(out, cp);
                ++i;
            } else {
                // The unit after a lone high surrogate is not consumed and gets its own turn.
                append_utf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, u);
        }
    }
}

std::u16string utf8_to_utf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    bool valid = true;
    // The valid flag is ignored, since invalid bytes simply become U+FFFD.
    for (std::size_t pos = 0; pos < in.size();) append_utf16(out, decode_utf8(in, pos, valid));
    return out;
}

bool is_valid_utf8(std::string_view in) {
    bool valid = true;
    for (std::size_t pos = 0; pos < in.size();) {
        decode_utf8(in, pos, valid);
        // Stops at the first invalid sequence without decoding the rest.
        if (!valid) return false;
    }
    return true;
}

void sanitize_utf8(std::string& in) {
    // A full validation pass first, so valid text costs no allocation.
    if (is_valid_utf8(in)) return;
    std::string out;
    out.reserve(in.size() + 8);
    bool valid = true;
    for (std::size_t pos = 0; pos < in.size();) append_utf8(out, decode_utf8(in, pos, valid));
    in = std::move(out);
}

std::size_t utf16_length(std::string_view in) {
    std::size_t units = 0;
    bool valid = true;
    // Matches the size utf8_to_utf16 would produce without building the string: 2 units from
    // U+10000 upward, otherwise 1.
    for (std::size_t pos = 0; pos < in.size();) units += decode_utf8(in, pos, valid) >= 0x10000 ? 2 : 1;
    return units;
}

std::string truncate_utf16_units(std::string_view in, std::size_t max_units) {
    std::u16string units = utf8_to_utf16(in);
    // "a😀" cut to 2 units keeps 'a' and D83D; the lone high surrogate then becomes U+FFFD.
    if (units.size() > max_units) units.resize(max_units);
    return utf16_to_utf8(units);
}

std::string debug_quote(std::string_view in) {
    std::string out = "\"";
    bool valid = true;
    for (std::size_t pos = 0; pos < in.size();) {
        const char32_t cp = decode_utf8(in, pos, valid);
        // Invalid bytes arrive here as U+FFFD, which is printable and appended unchanged.
        switch (cp) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (cp < 0x20 || cp == 0x7F) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
                    out += buf;
                } else {
                    append_utf8(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

std::string debug_list(const std::vector<std::string>& items) {
    // An empty list yields "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += debug_quote(items[i]);
    }
    out += ']';
    return out;
}

std::string percent_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Both hex digits must exist: "%4" at the end and "%zz" are copied literally. In "%%41"
        // the first '%' is kept and "%41" becomes 'A'.
        if (in[i] == '%' && i + 2 < in.size()) {
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2*16+15 = '/'. Decoded bytes are not checked as UTF-8, and '+' stays
                // '+'.
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return out;
}

}  // namespace zn::text

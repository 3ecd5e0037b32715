/*
 * Field checks and normal forms for accounts. E-mail addresses and usernames are validated byte by
 * byte, and each has a lower-cased form used for uniqueness. Lower-casing touches ASCII letters
 * only; look-alikes in other scripts are left to the skeletons from names.hpp.
 */
#include "features/users/validation.hpp"
#include "features/users/names.hpp"
#include "http/params.hpp"

#include <array>

namespace zn::features::users {

std::string trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string normalize_email(std::string_view email) {
    // Only A to Z are lowered; every other byte, UTF-8 sequences included, passes through
    // unchanged.
    std::string out = http::trim(email);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool valid_email(std::string_view e) {
    if (e.empty() || e.size() > 254) return false;
    for (unsigned char c : e)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"') return false;
    const auto at = e.find('@');
    if (at == 0 || at == std::string_view::npos || e.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view domain = e.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}

namespace {
// Length in code points of valid UTF-8, or -1 when invalid or when it holds control characters.
int utf8_chars(std::string_view s) {
    int count = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4; any other lead, such as a stray continuation byte, is invalid.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return -1;
        if (n == 1 && (c < 0x20 || c == 0x7f)) return -1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        i += n;
        ++count;
    }
    return count;
}
}  // namespace

bool valid_username(std::string_view u) {
    const int n = utf8_chars(u);
    // Lengths count code points, so "ñaña" counts 4 although it takes 6 bytes.
    if (n < 3 || n > 30 || u.front() == ' ' || u.back() == ' ' || u.find("  ") != std::string_view::npos)
        return false;
    if (has_invisible_characters(u)) return false;
    // Non-ASCII characters were already screened by has_invisible_characters; only ASCII
    // characters are held to this list.
    for (unsigned char c : u) {
        if (c >= 0x80) continue;  // letters of other alphabets (ñ, é, ...)
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

std::string normalize_username(std::string_view username) {
    std::string out(username);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool valid_role(std::string_view role) {
    static constexpr std::array<std::string_view, 4> roles = {"user", "admin", "moderator", "mod"};
    for (auto r : roles)
        if (r == role) return true;
    return false;
}

bool is_staff_role(std::string_view role) { return role == "admin" || role == "moderator" || role == "mod"; }

}  // namespace zn::features::users

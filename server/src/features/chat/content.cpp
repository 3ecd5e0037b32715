/*
 * Builds and reads the bracketed markers that chat messages carry in their text. Uploads are
 * validated, then encoded into [MEDIA_...], [MEDIA_GRID:...] or [AUDIO_V1:...] markers whose
 * fields are joined by _P_ and whose grid items are joined by _I_. find_mentions pulls [M:...] and
 * [R:...] markers back out. content_kind sorts a message by the markers and URLs it holds.
 * group_refusal combines that kind with the sender's role permissions to decide whether a group
 * message may be sent. only_emojis, built on a small UTF-8 decoder, tells whether plain text is
 * emoji only.
 */
#include "features/chat/content.hpp"

#include <algorithm>
#include <cctype>

#include "features/chat/rooms.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace {

// No '_', '/' or ']' is allowed, so an id cannot contain a separator or close a marker.
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Rejecting these keeps a free-form field from splitting or closing the marker media_content
// builds.
bool has_separator(std::string_view s) {
    return s.find("_P_") != std::string_view::npos || s.find("_I_") != std::string_view::npos ||
           s.find(']') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> invalid_media_item(const MediaItem& item) {
    if (item.media_id.empty() || item.media_id.size() > 100 || item.media_id.front() == '.' ||
        !std::all_of(item.media_id.begin(), item.media_id.end(), is_id_char))
        return "identificador de archivo no válido";
    static const std::set<std::string, std::less<>> kTypes{"IMAGE", "VIDEO", "GIF", "AUDIO"};
    if (!kTypes.contains(item.type)) return "tipo de archivo no válido";
    // A preview is optional; when given it must be an inline image data URL of at most 65,536
    // bytes.
    if (!item.preview.empty() && (!item.preview.starts_with("data:image/") || has_separator(item.preview) ||
                                  item.preview.size() > 64 * 1024))
        return "vista previa no válida";
    // Duration may be empty; for audio media_content then writes 0:00.
    if (item.duration.size() > 12 || has_separator(item.duration)) return "duración no válida";
    return std::nullopt;
}

// With grid false, items must not be empty because front() is read. Example grid: {a, IMAGE, "",
// 10} and {b, VIDEO, p, 20} give "[MEDIA_GRID:a_P_IMAGE_P__P_10_I_b_P_VIDEO_P_p_P_20]". A single
// AUDIO {x, duration 1:05, size 300} gives "[AUDIO_V1:x_P_1:05_P_300]".
std::string media_content(const std::vector<MediaItem>& items, bool grid) {
    const auto size = [](const MediaItem& i) { return std::to_string(i.size); };
    if (grid) {
        std::string out = "[MEDIA_GRID:";
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out += "_I_";
            const auto& it = items[i];
            out += it.media_id + "_P_" + it.type + "_P_" + it.preview + "_P_" + size(it);
        }
        return out + "]";
    }
    const auto& it = items.front();
    if (it.type == "AUDIO")
        return "[AUDIO_V1:" + it.media_id + "_P_" + (it.duration.empty() ? "0:00" : it.duration) + "_P_" + size(it) + "]";
    return "[MEDIA_" + it.type + ":" + it.media_id + "_P_" + it.preview + "_P_" + size(it) + "]";
}

Mentions find_mentions(std::string_view content) {
    Mentions m;
    // Each '[' is tried in turn, and a marker counts only when its key is followed by ':'.
    // "[M:42:Ana]" adds user 42 and "[R:7:Mods]" adds role 7, while "[M:42]" adds nothing.
    // "[M:all:...]" sets everyone, and a key parse_id rejects is skipped.
    for (std::size_t pos = 0; (pos = content.find('[', pos)) != std::string_view::npos; ++pos) {
        const auto rest = content.substr(pos);
        if (!rest.starts_with("[M:") && !rest.starts_with("[R:")) continue;
        const auto end = rest.find_first_of(":]", 3);
        if (end == std::string_view::npos || rest[end] != ':') continue;
        const auto key = rest.substr(3, end - 3);
        if (rest[1] == 'M' && key == "all") m.everyone = true;
        else if (auto id = http::parse_id(key)) (rest[1] == 'M' ? m.users : m.roles).insert(*id);
    }
    return m;
}

// GIF gets both a .jpg and a .gif copy; any other type falls back to .jpg.
std::vector<std::string> temp_copy_extensions(std::string_view type) {
    if (type == "VIDEO") return {".mp4"};
    if (type == "AUDIO") return {".wav"};
    if (type == "GIF") return {".jpg", ".gif"};
    return {".jpg"};
}

}  // namespace zn::features::chat

namespace zn::features::chat {
namespace {

// Case-insensitive suffix test; only s is lowered, so every tail must be written in lower case.
bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> tails) {
    for (auto t : tails)
        if (s.size() >= t.size()) {
            bool eq = true;
            for (std::size_t i = 0; i < t.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) eq = false;
            if (eq) return true;
        }
    return false;
}

// Decodes one UTF-8 code point at `i` (advancing it); U+FFFD for malformed bytes.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    // i must be below s.size() on entry. Example: "é" is C3 A9, so extra is 1, cp starts as 0x03
    // and becomes (0x03 << 6) | 0x29 = 0xE9; a lone continuation byte (0x80 to 0xBF) gets extra 0
    // and gives U+FFFD.
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0x80 && extra == 0) return 0xFFFD;
    char32_t cp = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : extra == 1 ? (b & 0x1F) : b;
    for (; extra > 0; --extra) {
        // On a truncated or broken sequence i stays on the bad byte, so the next call reads it
        // again.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Besides the pictograph ranges this accepts the joiners that build composite emoji: variation
// selector FE0F, zero-width joiner 200D and keycap 20E3.
bool is_emoji_code_point(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
           (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == 0xFE0F || c == 0x200D || c == 0x20E3 || c == 0x00A9 ||
           c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 ||
           c == 0x303D || c == 0x3297 || c == 0x3299;
}

}  // namespace

ContentKind content_kind(std::string_view content) {
    if (content.starts_with("[MUSIC_V1]")) return ContentKind::music;
    if (content.find("[AUDIO_V1:") != std::string_view::npos || content.find("[MEDIA_AUDIO:") != std::string_view::npos)
        return ContentKind::voice;
    if (content.find("[MEDIA_") != std::string_view::npos) return ContentKind::media;
    if (content.find("[E:") == std::string_view::npos &&
        (content.find("/uploads/stickers") != std::string_view::npos ||
         content.find("giphy.com") != std::string_view::npos ||
         (content.starts_with("http") &&
          ends_with_any(content, {".jpeg", ".jpg", ".gif", ".png", ".webp", ".mp4", ".webm", ".ogv"}))))
        return ContentKind::sticker;
    if (content.find("[WEBAPP:") != std::string_view::npos) return ContentKind::webapp;
    return ContentKind::text;
}

// Custom emoji markers and keycaps count as emoji, and whitespace and zero-width space are
// skipped. FE0F and 200D alone never set any, so an empty or whitespace-only string gives false.
bool only_emojis(std::string_view s) {
    bool any = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.substr(i).starts_with("[E:")) {
            const auto end = s.find(']', i);
            if (end == std::string_view::npos) return false;
            i = end + 1;
            any = true;
            continue;
        }
        const char32_t c = next_code_point(s, i);
        if (c == ' ' || c == '\n' || c == '\t' || c == 0x200B) continue;
        // "1", then an optional FE0F, then 20E3 is one keycap; "12" fails because '2' is not 20E3.
        if ((c >= '0' && c <= '9') || c == '#' || c == '*') {  // keycaps: digit, optional FE0F, 20E3
            std::size_t j = i;
            char32_t n = j < s.size() ? next_code_point(s, j) : 0;
            if (n == 0xFE0F && j < s.size()) n = next_code_point(s, j);
            if (n != 0x20E3) return false;
            i = j;
            any = true;
            continue;
        }
        if (!is_emoji_code_point(c)) return false;
        any = any || (c != 0xFE0F && c != 0x200D);
    }
    return any;
}

// Media kinds are judged only by their own permission, even without can_send_messages; webapp and
// text fall through to the text checks.
std::optional<std::string> group_refusal(std::string_view content, const groups::RolePermissions& p) {
    switch (content_kind(content)) {
        case ContentKind::music:
            if (!p.can_use_music) return "Tu rol no permite enviar música.";
            return std::nullopt;
        case ContentKind::voice:
            if (!p.can_send_voice) return "Tu rol no permite enviar notas de voz.";
            return std::nullopt;
        case ContentKind::media:
            if (!p.can_send_photos) return "Tu rol no permite enviar fotos ni vídeos.";
            return std::nullopt;
        case ContentKind::sticker:
            if (!p.can_use_stickers) return "Tu rol no permite enviar stickers.";
            return std::nullopt;
        case ContentKind::webapp:
        case ContentKind::text:
            break;
    }
    if (content.find("[E:") != std::string_view::npos && !p.can_use_emojis) return "Tu rol no permite usar emojis.";
    if (p.can_send_messages) return std::nullopt;
    // Without can_send_messages, a text still passes when it is emoji only and the role may use
    // emojis.
    if (p.can_use_emojis && only_emojis(content)) return std::nullopt;
    return "Tu rol no permite enviar texto.";
}

}  // namespace zn::features::chat

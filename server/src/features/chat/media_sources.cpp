/*
 * Checks where the pictures a message names come from. outside_media scans every "[E:" tag's file
 * name with own_emoji_file and, when the content is a sticker, checks the trimmed sticker with
 * own_sticker_path or gif_service_link. link_host extracts the lowercased host of an http or https
 * link for that comparison.
 */
#include "features/chat/media_sources.hpp"

#include "features/chat/content.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace {

constexpr std::string_view kGifServiceDomain = "giphy.com";

// The host of an http(s) link, or nullopt for anything else (user info included).
std::optional<std::string> link_host(std::string_view link) {
    for (std::string_view scheme : {"https://", "http://"}) {
        if (!link.starts_with(scheme)) continue;
        const auto rest = link.substr(scheme.size());
        // The host ends at the first /, ? or #.
        auto host = rest.substr(0, rest.find_first_of("/?#"));
        if (host.find('@') != std::string_view::npos || host.empty()) return std::nullopt;
        // Any port is dropped before comparing.
        host = host.substr(0, host.find(':'));
        std::string lower(host);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return lower;
    }
    return std::nullopt;
}

bool gif_service_link(std::string_view link) {
    const auto host = link_host(link);
    // Only the domain itself or a subdomain matches; the leading "." keeps a host such as
    // notgiphy.com out.
    return host && (*host == kGifServiceDomain || host->ends_with("." + std::string(kGifServiceDomain)));
}

bool own_sticker_path(std::string_view path) {
    // No ".." and no backslash, so the path cannot leave the sticker folders.
    return (path.starts_with("/uploads/stickers/") || path.starts_with("/uploads/stickers_temp/")) &&
           path.find("..") == std::string_view::npos && path.find('\\') == std::string_view::npos;
}

}  // namespace

bool own_emoji_file(std::string_view file) {
    if (file.empty() || file.front() == '/' || file.find("..") != std::string_view::npos) return false;
    for (const char c : file)
        if (c == ':' || c == '\\' || c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::optional<std::string> outside_media(std::string_view content) {
    for (auto at = content.find("[E:"); at != std::string_view::npos; at = content.find("[E:", at + 3)) {
        const auto end = content.find(']', at);
        // An unclosed tag ends the scan, and the text after it is not checked.
        if (end == std::string_view::npos) break;
        if (!own_emoji_file(content.substr(at + 3, end - at - 3)))
            return "Los emojis personalizados deben ser de este servidor.";
    }
    if (content_kind(content) == ContentKind::sticker) {
        // Surrounding whitespace is trimmed before the check.
        const std::string sticker = http::trim(content);
        if (!own_sticker_path(sticker) && !gif_service_link(sticker))
            return "Los stickers deben ser de este servidor o del servicio de GIF.";
    }
    return std::nullopt;
}

}  // namespace zn::features::chat

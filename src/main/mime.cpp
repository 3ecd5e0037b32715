/*
 * Maps a path's extension to a MIME type by binary search over a sorted table. The text after the
 * last dot counts only when that dot follows the last slash. The extension is lower-cased before
 * the lookup. Anything not found yields the octet-stream type.
 */
#include "main/mime.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace zn {
namespace {

// Keys must stay lower-case and in ascending order for lower_bound, and the count must match the
// entries; a short list would leave empty entries at the end and break that order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 44> kTypes{{
    {"aac", "audio/aac"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"glb", "model/gltf-binary"},
    {"gltf", "model/gltf+json"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"lottie", "application/zip"},
    {"m4a", "audio/mp4"},
    {"map", "application/json"},
    {"md", "text/markdown"},
    {"mjs", "text/javascript"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"opus", "audio/opus"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    constexpr std::string_view kUnknown = "application/octet-stream";
    // Example "img/Logo.PNG": slash at 3, dot at 8, so the extension "PNG" becomes "png" and
    // yields image/png.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash, as in "v1.2/readme", belongs to a directory name, so the file
    // has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return kUnknown;
    std::string ext(path.substr(dot + 1));
    // "file." gives an empty extension; more than 16 characters cannot match any key, since the
    // longest, "webmanifest", has 11.
    if (ext.empty() || ext.size() > 16) return kUnknown;
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The comparator takes table entry and key in that order, as lower_bound requires; it returns
    // the first entry not less than the key.
    const auto it = std::lower_bound(kTypes.begin(), kTypes.end(), std::string_view(ext),
                                     [](const auto& entry, std::string_view key) { return entry.first < key; });
    // lower_bound only finds a position, so an exact comparison is still needed: "gz" lands on
    // "htm" and falls through to unknown.
    if (it != kTypes.end() && it->first == ext) return it->second;
    return kUnknown;
}

}  // namespace zn

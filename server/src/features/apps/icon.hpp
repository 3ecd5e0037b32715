#pragma once
// Application icons sent by clients: checked, rewritten as a clean PNG and stored under the
// uploads folder by content, so the same picture is stored once and a stored file never changes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zn::features::apps {

struct IconLimits {
    std::size_t max_bytes = 1024 * 1024;  // of the PNG file as sent
    int max_dimension = 1024;             // width and height, in pixels
};

// The PNG bytes of base64 text, accepted with or without a "data:image/png;base64," prefix.
// Throws http::Error 400 when the text is not base64 or the file is larger than the limit.
std::string decode_icon_base64(std::string_view text, const IconLimits& limits);

// Decodes the PNG and encodes its pixels again as a plain RGBA PNG (no extra chunks). Throws
// http::Error 400 when the data is not a complete PNG or its size in pixels is out of range.
std::string normalize_png(std::string_view png, const IconLimits& limits);

// Stores a normalised PNG as uploads/app_icons/<sha-256>.png (written once, atomically) and
// returns its path below the REST base: "/uploads/app_icons/<sha-256>.png".
std::string store_icon(const std::filesystem::path& uploads_dir, std::string_view png);

}  // namespace zn::features::apps

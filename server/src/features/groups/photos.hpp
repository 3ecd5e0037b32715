#pragma once
// Group pictures: an uploaded image is checked (PNG, JPEG, GIF or WebP by its first bytes, at most
// 8 MB) and stored under the uploads folder with a random name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zn::features::groups {

inline constexpr std::size_t kMaxPhotoBytes = 8u * 1024u * 1024u;

// The file extension of an accepted picture (".png", ".jpg", ".gif", ".webp"), or nullopt.
std::optional<std::string> picture_extension(std::string_view bytes);

// Stores the picture under uploads_dir/groups/ and returns its path below the REST base
// ("/uploads/groups/<name>"). Throws http::Error 400 for a refused file.
std::string store_group_photo(const std::filesystem::path& uploads_dir, std::string_view bytes);

}  // namespace zn::features::groups

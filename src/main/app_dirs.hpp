// Per-user folders of the application, named after its identifier.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "main/result.hpp"

namespace zn {

// The web view's data (local storage, cookies): created on first use, private to the user.
std::string app_data_dir();
// Caches, and the icon file the desktop shell reads.
std::string app_cache_dir();
// Writes the application icon as a PNG file in the cache folder and answers its path.
Result<std::string> write_icon_file(std::span<const std::uint8_t> png);

}  // namespace zn

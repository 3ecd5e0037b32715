#pragma once
// Static folders: safe resolution of a URL path inside a folder, and content types.
#include <filesystem>
#include <optional>
#include <string_view>

namespace zn::http {

// The regular file that `relative` (a decoded URL path below the mount point) names inside
// `root`, or nullopt. Refuses "." and ".." segments, hidden names, backslashes, NUL bytes and
// anything whose real location (after symbolic links) is outside `root`. A folder resolves to
// its index.html.
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root,
                                                    std::string_view relative);

// Content type by file extension ("application/octet-stream" when unknown).
std::string_view mime_type(const std::filesystem::path& file);

}  // namespace zn::http

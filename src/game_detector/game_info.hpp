// GameInfo: one observation of the foreground application.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zn::detector {

struct GameInfo {
    std::string exe_name;      // the part of exe_path after its last separator
    std::string exe_path;      // full path of the process image
    std::string window_title;  // "" when the window has none
    std::uint64_t detected_at = 0;  // seconds since the Unix epoch

    bool operator==(const GameInfo&) const = default;
};

// The file name of a path: the part after the last `separator`, the whole path if there is none.
std::string_view exe_name_of(std::string_view path, char separator);

// Compact JSON with the members in the order exe_name, exe_path, window_title, detected_at.
std::string to_json(const GameInfo& info);

}  // namespace zn::detector

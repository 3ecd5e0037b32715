// The detector's clock on Windows: GetSystemTimePreciseAsFileTime.
#include <windows.h>

#include "game_detector/foreground.hpp"

namespace zn::detector {

std::uint64_t system_unix_seconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return unix_seconds_from_file_time((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

}  // namespace zn::detector

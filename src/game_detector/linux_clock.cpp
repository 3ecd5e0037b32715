// The detector's clock on Linux: the system clock.
#include <chrono>

#include "game_detector/foreground.hpp"

namespace zn::detector {

std::uint64_t system_unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace zn::detector

#include "game_detector/foreground.hpp"

namespace zn::detector {

void IntervalPacer::wait_next_round() {
    std::unique_lock lock(mutex_);
    const auto epoch = epoch_;
    cv_.wait_for(lock, interval_, [&] { return epoch_ != epoch; });
}

void IntervalPacer::wake_all() {
    {
        std::lock_guard lock(mutex_);
        ++epoch_;
    }
    cv_.notify_all();
}

std::uint64_t system_unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace zn::detector

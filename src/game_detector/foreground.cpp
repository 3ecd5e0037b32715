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

std::uint64_t unix_seconds_from_file_time(std::uint64_t file_time) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as a file time
    constexpr std::uint64_t kUnitsPerSecond = 10000000ULL;
    return file_time < kUnixEpoch ? 0 : (file_time - kUnixEpoch) / kUnitsPerSecond;
}

}  // namespace zn::detector

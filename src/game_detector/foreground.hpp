// The foreground watcher: the platform-neutral loop that samples the foreground window, and the
// two things it is given, a probe (one per operating system) and a pacer (the 2-second rhythm).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zn::detector {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Reads the foreground window. Each watcher thread makes its own probe and uses it alone.
class ForegroundProbe {
public:
    virtual ~ForegroundProbe() = default;

    // Finds the foreground window and the full path of the executable of the process that owns
    // it, written into `exe_path` (whose capacity the watcher reuses round after round). False
    // when there is no foreground window or any step fails: the round is skipped.
    virtual bool read_foreground(std::string& exe_path) = 0;

    // The title of the window found by the last successful read_foreground(); "" when it has
    // none or it cannot be read. Called only when the executable changed.
    virtual std::string read_title() = 0;
};

using ProbeFactory = std::function<std::unique_ptr<ForegroundProbe>()>;

// Decides when the next round is due.
class Pacer {
public:
    virtual ~Pacer() = default;
    // Blocks until the next round is due, or until wake_all().
    virtual void wait_next_round() = 0;
    // Ends every current wait early (a stop or shutdown wants the watcher to look at once).
    virtual void wake_all() = 0;
    // Called by a watcher thread right before it ends.
    virtual void watcher_finished() {}
};

// The real rhythm: one round every `interval`.
class IntervalPacer final : public Pacer {
public:
    explicit IntervalPacer(std::chrono::milliseconds interval) : interval_(interval) {}
    void wait_next_round() override;
    void wake_all() override;

private:
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::uint64_t epoch_ = 0;
};

// Seconds since the Unix epoch, whole and truncated; 0 before 1970. Read from this operating
// system's clock (<os>_clock.cpp).
std::uint64_t system_unix_seconds();

// Seconds since the Unix epoch of a Windows file time (100 ns units since 1601), truncated; 0
// for a file time before 1970.
std::uint64_t unix_seconds_from_file_time(std::uint64_t file_time);

}  // namespace zn::detector

namespace zn::detector {

// The probe of this operating system. It opens its own connection to the display server; if that
// fails every round is skipped.
std::unique_ptr<ForegroundProbe> make_system_probe();

}  // namespace zn::detector

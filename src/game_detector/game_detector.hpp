// The game detector: its shared state (current game, running flag), the watcher threads and the
// three commands start_game_detector, stop_game_detector and get_current_game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_detector/foreground.hpp"
#include "game_detector/game_info.hpp"
#include "main/log.hpp"

namespace zn {
class CommandRegistry;
}

namespace zn::detector {

struct DetectorDeps {
    ProbeFactory make_probe;
    std::shared_ptr<Pacer> pacer;
    std::function<std::uint64_t()> now = system_unix_seconds;
    // Called on the watcher thread, outside the lock, for every new record.
    std::function<void(const GameInfo&)> emit;
    LogSink log;
};

class GameDetector {
public:
    explicit GameDetector(DetectorDeps deps);
    // Stops every watcher and waits for them (they leave their wait at once).
    ~GameDetector();
    GameDetector(const GameDetector&) = delete;
    GameDetector& operator=(const GameDetector&) = delete;

    // Sets the running flag and starts a watcher unless one is already wanted. Always true.
    bool start();
    // Clears the running flag; the watcher ends at its next round. The current game is kept.
    void stop();
    // The last stored record, empty before the first detection.
    std::optional<GameInfo> current() const;

private:
    void watch(std::uint64_t generation);
    bool wanted(std::uint64_t generation) const;
    void run_round(ForegroundProbe& probe, std::string& exe_path, std::string& last_name);

    DetectorDeps deps_;
    mutable std::mutex mutex_;  // guards everything below
    std::optional<GameInfo> current_;
    bool running_ = false;
    bool shutting_down_ = false;
    std::uint64_t generation_ = 0;  // which watcher is the wanted one
    std::vector<std::thread> threads_;
};

// Registers start_game_detector, stop_game_detector and get_current_game.
void register_commands(CommandRegistry& registry, GameDetector& detector);

}  // namespace zn::detector

#include "game_detector/game_detector.hpp"

#include "main/commands.hpp"
#include "main/host_command_names.hpp"
#include "main/text.hpp"

namespace zn::detector {
namespace {

constexpr std::size_t kTitleUnits = 511;  // a title buffer of 512 UTF-16 units
constexpr std::size_t kPathUnits = 1024;  // paths of this many UTF-16 units or more fail

}  // namespace

GameDetector::GameDetector(DetectorDeps deps) : deps_(std::move(deps)) {}

GameDetector::~GameDetector() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        shutting_down_ = true;
        running_ = false;
        threads.swap(threads_);
    }
    deps_.pacer->wake_all();
    for (auto& t : threads) t.join();
}

bool GameDetector::start() {
    std::lock_guard lock(mutex_);
    if (running_ || shutting_down_) return true;
    running_ = true;
    const auto generation = ++generation_;
    threads_.emplace_back([this, generation] { watch(generation); });
    return true;
}

void GameDetector::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    deps_.pacer->wake_all();
}

std::optional<GameInfo> GameDetector::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

bool GameDetector::wanted(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return running_ && generation_ == generation && !shutting_down_;
}

void GameDetector::watch(std::uint64_t generation) {
    deps_.log("[GameDetector] 🎮 Iniciado");
    auto probe = deps_.make_probe();
    std::string exe_path;
    exe_path.reserve(kPathUnits * 3);
    std::string last_name;  // the name this watcher reported last
    last_name.reserve(256);
    while (wanted(generation)) {
        if (probe) run_round(*probe, exe_path, last_name);
        deps_.pacer->wait_next_round();
    }
    deps_.log("[GameDetector] Detenido");
    deps_.pacer->watcher_finished();
}

void GameDetector::run_round(ForegroundProbe& probe, std::string& exe_path,
                             std::string& last_name) {
    exe_path.clear();
    if (!probe.read_foreground(exe_path)) return;
    if (text::utf16_length(exe_path) >= kPathUnits) return;
    text::sanitize_utf8(exe_path);
    const std::string_view name = exe_name_of(exe_path, kPathSeparator);
    if (name == last_name) return;  // another window or title of the same executable

    GameInfo info;
    info.exe_name = std::string(name);
    info.exe_path = exe_path;
    info.window_title = text::truncate_utf16_units(probe.read_title(), kTitleUnits);
    deps_.log("[GameDetector] 👁️  Foreground: " + info.exe_name + " | título: \"" +
              info.window_title + "\"");
    info.detected_at = deps_.now();
    {
        std::lock_guard lock(mutex_);
        current_ = info;
    }
    if (deps_.emit) {
        try {
            deps_.emit(info);
        } catch (...) {
            // Delivery is best effort; the record is stored either way.
        }
    }
    last_name = info.exe_name;
}

void register_commands(CommandRegistry& registry, GameDetector& detector) {
    registry.add(command::kStartGameDetector, RunOn::worker, [&detector](const Args&) -> CommandResult {
        return json_text(detector.start());
    });
    registry.add(command::kStopGameDetector, RunOn::worker, [&detector](const Args&) -> CommandResult {
        detector.stop();
        return json_null();
    });
    registry.add(command::kGetCurrentGame, RunOn::worker, [&detector](const Args&) -> CommandResult {
        const auto game = detector.current();
        return game ? to_json(*game) : json_null();
    });
}

}  // namespace zn::detector

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "game_detector/game_detector.hpp"
#include "main/commands.hpp"

namespace zn::detector {
namespace {

// What the fake foreground shows in one round: nothing (failed round) or a path and a title.
struct Sample {
    std::optional<std::string> exe_path;
    std::string title;
};

// The foreground the test controls; rounds read the current sample.
class FakeForeground {
public:
    void set(Sample s) {
        std::lock_guard lock(mutex_);
        sample_ = std::move(s);
    }
    Sample get() const {
        std::lock_guard lock(mutex_);
        ++reads_;
        return sample_;
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    Sample sample_;
    mutable int reads_ = 0;
};

class FakeProbe final : public ForegroundProbe {
public:
    explicit FakeProbe(const FakeForeground& fg) : fg_(fg) {}
    bool read_foreground(std::string& exe_path) override {
        last_ = fg_.get();
        if (!last_.exe_path) return false;
        exe_path = *last_.exe_path;
        return true;
    }
    std::string read_title() override { return last_.title; }

private:
    const FakeForeground& fg_;
    Sample last_;
};

// Rounds happen only when the test says so: step() lets one wait end and returns once the
// watcher is back in its wait (or has ended). No timing involved.
class StepPacer final : public Pacer {
public:
    void wait_next_round() override {
        std::unique_lock lock(mutex_);
        ++waits_;
        cv_.notify_all();
        const auto releases = releases_, wakes = wakes_;
        cv_.wait(lock, [&] { return releases_ != releases || wakes_ != wakes; });
    }
    void wake_all() override {
        std::lock_guard lock(mutex_);
        ++wakes_;
        cv_.notify_all();
    }
    void watcher_finished() override {
        std::lock_guard lock(mutex_);
        ++finished_;
        cv_.notify_all();
    }

    // Waits until a watcher has completed `n` rounds in total (entered its wait n times).
    void await_waits(int n) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return waits_ >= n; });
    }
    void await_finished(int n) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return finished_ >= n; });
    }
    // One more round.
    void step() {
        std::unique_lock lock(mutex_);
        const int waits = waits_, finished = finished_;
        ++releases_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return waits_ > waits || finished_ > finished; });
    }
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int waits_ = 0, releases_ = 0, wakes_ = 0, finished_ = 0;
};

class Detector : public ::testing::Test {
protected:
    std::unique_ptr<GameDetector> make() {
        return std::make_unique<GameDetector>(DetectorDeps{
            .make_probe = [this] { return std::make_unique<FakeProbe>(foreground); },
            .pacer = pacer,
            .now = [this] { return now.load(); },
            .emit =
                [this](const GameInfo& info) {
                    std::lock_guard lock(mutex);
                    // Emitted outside the lock: the detector can be asked from here.
                    current_at_emit.push_back(detector->current());
                    events.push_back(info);
                },
            .log =
                [this](std::string_view line) {
                    std::lock_guard lock(mutex);
                    log.emplace_back(line);
                },
        });
    }
    void SetUp() override { detector = make(); }

    std::vector<GameInfo> events_copy() {
        std::lock_guard lock(mutex);
        return events;
    }
    int log_count(std::string_view line) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    FakeForeground foreground;
    std::shared_ptr<StepPacer> pacer = std::make_shared<StepPacer>();
    std::atomic<std::uint64_t> now{1700000000};
    std::mutex mutex;
    std::vector<GameInfo> events;
    std::vector<std::optional<GameInfo>> current_at_emit;
    std::vector<std::string> log;
    std::unique_ptr<GameDetector> detector;
};

TEST_F(Detector, EmitsOnlyWhenTheExecutableChanges) {
    foreground.set({"/usr/bin/code", "main.cpp - Code"});
    EXPECT_FALSE(detector->current());
    EXPECT_TRUE(detector->start());
    pacer->await_waits(1);

    const GameInfo first{"code", "/usr/bin/code", "main.cpp - Code", 1700000000};
    EXPECT_EQ(events_copy(), std::vector<GameInfo>{first});
    EXPECT_EQ(detector->current(), first);
    EXPECT_EQ(log_count("[GameDetector] 👁️  Foreground: code | título: \"main.cpp - Code\""), 1);

    // Another window of the same executable: nothing, and the stored title stays the old one.
    foreground.set({"/usr/bin/code", "other.cpp - Code"});
    now = 1700000002;
    pacer->step();
    EXPECT_EQ(events_copy().size(), 1u);
    EXPECT_EQ(detector->current(), first);

    // A new executable.
    foreground.set({"/opt/games/Minecraft", "Minecraft 1.20"});
    now = 1700000004;
    pacer->step();
    const GameInfo second{"Minecraft", "/opt/games/Minecraft", "Minecraft 1.20", 1700000004};
    EXPECT_EQ(events_copy(), (std::vector<GameInfo>{first, second}));
    EXPECT_EQ(detector->current(), second);

    // Between two emissions the current game is the record of the last emission.
    std::lock_guard lock(mutex);
    EXPECT_EQ(current_at_emit, (std::vector<std::optional<GameInfo>>{first, second}));
}

TEST_F(Detector, AFailedRoundKeepsTheRecordAndSendsNothing) {
    foreground.set({"/usr/bin/xterm", "bash"});
    detector->start();
    pacer->await_waits(1);
    const auto record = detector->current();

    foreground.set({std::nullopt, ""});  // no foreground window, or a process that cannot be read
    pacer->step();
    pacer->step();
    EXPECT_EQ(events_copy().size(), 1u);
    EXPECT_EQ(detector->current(), record);

    // The same executable back again: still nothing, the watcher remembers what it reported.
    foreground.set({"/usr/bin/xterm", "vim"});
    pacer->step();
    EXPECT_EQ(events_copy().size(), 1u);
}

TEST_F(Detector, StopKeepsTheRecordAndRestartEmitsAgain) {
    foreground.set({"/usr/bin/jwm", ""});
    detector->start();
    pacer->await_waits(1);
    detector->stop();
    pacer->await_finished(1);
    EXPECT_EQ(log_count("[GameDetector] Detenido"), 1);
    ASSERT_TRUE(detector->current());
    EXPECT_EQ(detector->current()->exe_name, "jwm");

    // The first round of a new watcher reports the same executable again.
    detector->start();
    pacer->await_waits(2);
    const auto events = events_copy();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].exe_name, "jwm");
    EXPECT_EQ(log_count("[GameDetector] 🎮 Iniciado"), 2);
}

TEST_F(Detector, AtMostOneWatcherRuns) {
    foreground.set({"/bin/a", ""});
    EXPECT_TRUE(detector->start());
    EXPECT_TRUE(detector->start());  // already running: only answers true
    pacer->await_waits(1);
    EXPECT_EQ(log_count("[GameDetector] 🎮 Iniciado"), 1);

    // Stop and start while the old watcher is still in its wait: the old one ends, one remains.
    detector->stop();
    detector->start();
    pacer->await_finished(1);
    pacer->await_waits(2);
    const int reads = foreground.reads();
    pacer->step();
    EXPECT_EQ(foreground.reads(), reads + 1);  // one round, by one watcher
    EXPECT_EQ(log_count("[GameDetector] 🎮 Iniciado"), 2);
    EXPECT_EQ(log_count("[GameDetector] Detenido"), 1);
}

TEST_F(Detector, RecordsFollowTheTextRules) {
    // A title with an unpaired surrogate arrives already replaced by the probe; here: a title
    // longer than the buffer is cut to 511 UTF-16 units, and a path that is not UTF-8 is cleaned.
    foreground.set({"/games/G\xFFme", std::string(600, 't')});
    detector->start();
    pacer->await_waits(1);
    const auto game = detector->current();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->exe_name, "G\xEF\xBF\xBDme");
    EXPECT_EQ(game->exe_path, "/games/G\xEF\xBF\xBDme");
    EXPECT_EQ(game->window_title, std::string(511, 't'));

    // Paths of 1,024 UTF-16 units or more fail the round.
    foreground.set({"/" + std::string(1023, 'p'), ""});
    pacer->step();
    EXPECT_EQ(detector->current(), game);
    foreground.set({"/" + std::string(1022, 'p'), ""});
    pacer->step();
    EXPECT_EQ(detector->current()->exe_name, std::string(1022, 'p'));
}

TEST_F(Detector, CommandsAnswerTheirJson) {
    class Inline final : public Executor {
        void post(std::function<void()> task) override { task(); }
    } executor;
    CommandRegistry registry(executor, executor);
    register_commands(registry, *detector);
    auto call = [&](std::string_view name) {
        std::string out;
        registry.dispatch(name, {}, [&](CommandResult r) { out = r.ok() ? r.value() : "error: " + r.error(); });
        return out;
    };
    EXPECT_EQ(call("get_current_game"), "null");
    foreground.set({"/usr/bin/x\"y", "t\\"});
    EXPECT_EQ(call("start_game_detector"), "true");
    pacer->await_waits(1);
    EXPECT_EQ(call("get_current_game"),
              R"({"exe_name":"x\"y","exe_path":"/usr/bin/x\"y","window_title":"t\\","detected_at":1700000000})");
    EXPECT_EQ(call("start_game_detector"), "true");
    EXPECT_EQ(call("stop_game_detector"), "null");
    pacer->await_finished(1);
    EXPECT_EQ(call("get_current_game").substr(0, 12), R"({"exe_name":)");
}

TEST(GameInfo, ExeNameIsThePartAfterTheLastSeparator) {
    EXPECT_EQ(exe_name_of("/usr/bin/code", '/'), "code");
    EXPECT_EQ(exe_name_of("code", '/'), "code");
    EXPECT_EQ(exe_name_of("/trailing/", '/'), "");
    EXPECT_EQ(exe_name_of(R"(C:\Games\Minecraft\Minecraft.exe)", '\\'), "Minecraft.exe");
}

TEST(GameInfo, DetectedAtIsWholeUnixSecondsOfTheFileTime) {
    struct Case {
        std::uint64_t file_time;
        std::uint64_t seconds;
    };
    constexpr std::uint64_t kEpoch = 116444736000000000ULL;
    for (const Case& c : {Case{0, 0}, Case{kEpoch - 1, 0}, Case{kEpoch, 0}, Case{kEpoch + 19999999, 1},
                          Case{kEpoch + 17000000000000000ULL, 1700000000}})
        EXPECT_EQ(unix_seconds_from_file_time(c.file_time), c.seconds) << c.file_time;
}

}  // namespace
}  // namespace zn::detector

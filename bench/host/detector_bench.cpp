// Detector rounds while the foreground stays the same, run by the real watcher loop with the
// real X11 probe: the first round reports the foreground executable, the following rounds run
// back to back and must find it unchanged. Prints CPU time per unchanged round and heap
// allocations per unchanged round (ours, the X library's, anything on the watcher's path).
// Needs DISPLAY and a focused window.
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "allocation_counter.hpp"
#include "game_detector/game_detector.hpp"

namespace {

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

constexpr int kRounds = 2000;

// No waiting between rounds. Counting starts after the first round (the one that reports) and
// ends after kRounds more; then the watcher waits until it is stopped.
class BenchPacer final : public zn::detector::Pacer {
public:
    void wait_next_round() override {
        const int round = ++rounds_;
        if (round == 1) {
            cpu_start_ = thread_cpu_seconds();
            zn::testing::count_allocations(true);
            return;
        }
        if (round <= kRounds) return;
        zn::testing::count_allocations(false);
        cpu_ = thread_cpu_seconds() - cpu_start_;
        std::unique_lock lock(mutex_);
        done_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return woken_; });
    }
    void wake_all() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }
    void await_done() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return done_; });
    }
    double cpu() const { return cpu_; }

private:
    int rounds_ = 0;  // touched by the watcher thread only
    double cpu_start_ = 0, cpu_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false, woken_ = false;
};

}  // namespace

int main() {
    auto pacer = std::make_shared<BenchPacer>();
    std::atomic<int> emitted{0};
    std::string reported;
    zn::detector::GameDetector detector(zn::detector::DetectorDeps{
        .make_probe = zn::detector::make_system_probe,
        .pacer = pacer,
        .emit =
            [&](const zn::detector::GameInfo& info) {
                if (emitted++ == 0) reported = info.exe_name;
            },
        .log = [](std::string_view) {},
    });
    detector.start();
    pacer->await_done();
    const long allocations = zn::testing::allocations_counted();
    detector.stop();

    if (emitted.load() != 1) {
        std::fprintf(stderr, "the foreground was %s during the rounds (%d reports); run it with a focused window\n",
                     emitted.load() == 0 ? "never found" : "not steady", emitted.load());
        return 1;
    }
    std::printf("detector round (foreground unchanged: %s), %d rounds of the watcher loop\n", reported.c_str(),
                kRounds);
    std::printf("  CPU per round:          %.4f ms\n", pacer->cpu() * 1000 / (kRounds));
    std::printf("  allocations per round:  %.2f\n", static_cast<double>(allocations) / (kRounds));
    return 0;
}

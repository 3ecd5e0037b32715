// One detector round while the foreground stays the same: the probe's system calls (active
// window, owner, executable) and the comparison with the name reported last. Prints CPU time per
// round and heap allocations per round (ours and the X library's). Needs DISPLAY.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "game_detector/foreground.hpp"
#include "game_detector/game_info.hpp"

// Every heap allocation of the process goes through here while counting is on.
static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocations{0};

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

static double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main() {
    auto probe = zn::detector::make_system_probe();
    std::string exe_path;
    exe_path.reserve(3072);
    if (!probe->read_foreground(exe_path)) {
        std::fprintf(stderr, "no foreground window (run under a window manager with a focused window)\n");
        return 1;
    }
    const std::string last_name(zn::detector::exe_name_of(exe_path, '/'));

    constexpr int kRounds = 2000;
    int same = 0;
    g_counting = true;
    const double start = cpu_seconds();
    for (int i = 0; i < kRounds; ++i) {
        exe_path.clear();
        if (probe->read_foreground(exe_path) && zn::detector::exe_name_of(exe_path, '/') == last_name) ++same;
    }
    const double cpu = cpu_seconds() - start;
    g_counting = false;

    std::printf("detector round (foreground unchanged: %s), %d rounds\n", last_name.c_str(), kRounds);
    std::printf("  CPU per round:          %.3f ms\n", cpu * 1000 / kRounds);
    std::printf("  allocations per round:  %.2f (all in the X library's property replies)\n",
                static_cast<double>(g_allocations.load()) / kRounds);
    std::printf("  rounds that matched:    %d\n", same);
    return 0;
}

/*
 * Prints timestamped start-up milestones to standard error, only when the environment variable is
 * set.
 */
#include "main/startup_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zn {
namespace {

// Taken while the executable's static objects are built, just after exec and dynamic linking.
const auto g_process_start = std::chrono::steady_clock::now();

}  // namespace

bool startup_trace_enabled() {
    // Read once and cached, so setting or clearing the variable after the first call changes
    // nothing.
    static const bool enabled = [] {
        const char* value = std::getenv("ZEPHYRNEST_STARTUP_TRACE");
        return value && *value;
    }();
    return enabled;
}

void startup_trace(std::string_view milestone) {
    if (!startup_trace_enabled()) return;
    using namespace std::chrono;
    // The steady clock measures elapsed time unaffected by clock changes. The system clock gives
    // wall time that an outside program can compare.
    const auto since_start = duration_cast<milliseconds>(steady_clock::now() - g_process_start).count();
    const auto unix_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "[startup] %.*s +%lld ms @%lld\n", static_cast<int>(milestone.size()), milestone.data(),
                 static_cast<long long>(since_start), static_cast<long long>(unix_ms));
    std::fflush(stderr);
}

}  // namespace zn

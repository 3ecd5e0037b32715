#include "config/log.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace zn::log {
namespace {

std::mutex mu;
std::set<std::string, std::less<>> debug_components;
std::atomic<bool> any_debug{false};

void write_line(int fd, std::string_view line) {
    std::string text(line);
    text += '\n';
    // One write() per line: lines from several threads never interleave.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= std::size_t(n);
    }
}

}  // namespace

void info(std::string_view line) { write_line(STDOUT_FILENO, line); }
void error(std::string_view line) { write_line(STDERR_FILENO, line); }

void enable_debug(const std::vector<std::string>& components) {
    std::lock_guard lock(mu);
    for (const auto& c : components) debug_components.insert(c);
    any_debug = !debug_components.empty();
}

bool debug_enabled(std::string_view component) {
    if (!any_debug) return false;
    std::lock_guard lock(mu);
    return debug_components.contains(component) || debug_components.contains("all");
}

void debug(std::string_view component, std::string_view line) {
    if (!debug_enabled(component)) return;
    std::string text = "[";
    text += component;
    text += "] ";
    text += line;
    write_line(STDERR_FILENO, text);
}

}  // namespace zn::log

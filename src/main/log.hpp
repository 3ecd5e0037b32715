// Host log lines: one line per call on standard output. Without a console (or with a closed
// pipe) lines are dropped silently.
#pragma once

#include <functional>
#include <string_view>

namespace zn {

using LogSink = std::function<void(std::string_view line)>;

// Writes `line` and a newline to standard output and flushes. Thread-safe.
void log_stdout(std::string_view line);

}  // namespace zn

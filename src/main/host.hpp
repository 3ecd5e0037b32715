// The host's start-up sequence and event loop.
#pragma once

#include <string>
#include <vector>

namespace zn {

// Runs the desktop host. Answers the process exit status: 0 after "quit" or exit_app, non-zero
// when start-up fails.
int run_host(int argc, char** argv);

// Start-up steps 1 and 2: the argument log line and the deep-link capture line (if any).
std::vector<std::string> boot_log_lines(const std::vector<std::string>& args);

}  // namespace zn

// Platform-neutral steps of the start-up sequence.
#pragma once

#include <string>
#include <vector>

namespace zn {

// Steps 1 and 2: the argument log line (the whole list, program path included, debug-quoted)
// and, when a deep link is found, its capture line.
std::vector<std::string> boot_log_lines(const std::vector<std::string>& args);

}  // namespace zn

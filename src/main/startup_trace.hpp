// Start-up milestones on standard error, for measuring how long the host takes to come up. Off
// unless ZEPHYRNEST_STARTUP_TRACE is set to a non-empty value; then each milestone writes
//   [startup] <milestone> +<ms since the process began> ms @<unix time in ms>
// The unix time lets a benchmark measure from the moment it started the process.
#pragma once

#include <string_view>

namespace zn {

bool startup_trace_enabled();
void startup_trace(std::string_view milestone);

}  // namespace zn

// The host's start-up sequence and event loop.
#pragma once

namespace zn {

// Runs the desktop host. Answers the process exit status: 0 after "quit" or exit_app, non-zero
// when start-up fails.
int run_host(int argc, char** argv);

}  // namespace zn

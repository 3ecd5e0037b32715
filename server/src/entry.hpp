#pragma once
// The three modes of the zephyrnest-server executable. Each takes the arguments that follow the
// mode's name and returns the process exit status.
namespace zn {
int serve_main(int argc, char** argv);        // --listen HOST:PORT --data DIR [--ui DIR] [--config FILE] [--dev]
int admin_main(int argc, char** argv);        // admin COMMAND ... --data DIR
int conformance_main(int argc, char** argv);  // conformance --port PORT [--engine-only]
}  // namespace zn

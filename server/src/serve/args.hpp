#pragma once
// Command line of the server mode:
//   zephyrnest-server --listen HOST:PORT --data DIR [--ui DIR] [--config FILE] [--dev]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zn::serve {

struct ServeArgs {
    std::string host;
    std::uint16_t port = 0;  // 0 = any free port (the log line tells which)
    std::string data_dir;
    std::string ui_dir;
    std::string config_file;
    bool dev = false;
};

inline constexpr const char* kServeUsage =
    "usage: zephyrnest-server --listen HOST:PORT --data DIR [--ui DIR] [--config FILE] [--dev]\n"
    "       zephyrnest-server admin COMMAND ... --data DIR   (zephyrnest-server admin --help)\n"
    "       zephyrnest-server conformance --port PORT [--engine-only]\n";

// Parses the arguments after the program name; on failure returns nullopt and sets `error`.
std::optional<ServeArgs> parse_serve_args(const std::vector<std::string>& args, std::string& error);

// "HOST:PORT" (IPv6 as "[::1]:PORT"); false when malformed.
bool split_host_port(const std::string& text, std::string& host, std::uint16_t& port);

}  // namespace zn::serve

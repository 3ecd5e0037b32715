#pragma once
// Where the protocol layers (http, eio, sio) write their log lines. They never write to a stream
// of their own: the program that runs them hands them a sink (the server passes its log, tests
// and the conformance fixture may pass nothing).
//   http::LogSink log{.error = [](std::string_view l) { my_log(l); }};
//   log.write_error("[http] accept: ...");   if (log.debugging()) log.write_debug("...");
// Lines are whole, start with their component ("[http]", "[engine]", "[socket.io]") and have no
// trailing newline. Both functions may be called from any thread at once.
#include <functional>
#include <string_view>

namespace zn::http {

struct LogSink {
    // Faults an operator should see. Empty: the line goes to standard error.
    std::function<void(std::string_view line)> error;
    // Decision points, for a developer following a connection. Empty: debug lines are off.
    std::function<void(std::string_view line)> debug;

    void write_error(std::string_view line) const;
    bool debugging() const { return static_cast<bool>(debug); }
    void write_debug(std::string_view line) const {
        if (debug) debug(line);
    }
};

}  // namespace zn::http

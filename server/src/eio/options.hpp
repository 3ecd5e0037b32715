#pragma once
// Engine.IO server settings and their defaults.
#include <chrono>
#include <cstddef>

#include "http/log_sink.hpp"

namespace zn::eio {

struct Options {
    std::chrono::milliseconds ping_interval{25000};    // server ping every interval
    std::chrono::milliseconds ping_timeout{20000};     // close when no pong within this time
    std::chrono::milliseconds upgrade_timeout{10000};  // to finish a started transport upgrade
    std::size_t max_payload = 200u * 1024u * 1024u;    // largest body or WebSocket message accepted
    // Largest message of a new connection until Connection::set_max_payload raises it (an upper
    // layer does once the client has authenticated); 0: max_payload from the start.
    std::size_t initial_max_payload = 0;
    // Output queued for one connection: a queue above max_buffered must drain. A connection whose
    // queue stays above it and writes nothing for stall_timeout is closed; one whose queue passes
    // max_buffered + max_payload (one largest message more) is closed at once.
    std::size_t max_buffered = 8u * 1024u * 1024u;
    std::chrono::milliseconds stall_timeout{10000};
    bool allow_upgrades = true;
    http::LogSink log;                                  // error and debug lines
};

}  // namespace zn::eio

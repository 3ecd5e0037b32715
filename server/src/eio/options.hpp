#pragma once
// Engine.IO server settings and their defaults.
#include <chrono>
#include <cstddef>

namespace zn::eio {

struct Options {
    std::chrono::milliseconds ping_interval{25000};    // server ping every interval
    std::chrono::milliseconds ping_timeout{20000};     // close when no pong within this time
    std::chrono::milliseconds upgrade_timeout{10000};  // to finish a started transport upgrade
    std::size_t max_payload = 200u * 1024u * 1024u;    // largest body or WebSocket message accepted
    std::size_t max_buffered = 512u * 1024u * 1024u;   // queued output per connection before it is dropped
    bool allow_upgrades = true;
    bool log_debug = false;
};

}  // namespace zn::eio

#pragma once
// Everything an HTTP session needs to answer a request; owned by HttpServer, read-only while
// the server runs.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/blocking_pool.hpp"
#include "http/cors.hpp"
#include "http/realtime_endpoint.hpp"
#include "http/router.hpp"
#include "http/server.hpp"

namespace zn::http {

struct StaticMount {
    std::string prefix;  // ends with '/'
    std::filesystem::path dir;
};

struct RealtimeMount {
    std::string prefix;
    std::shared_ptr<RealtimeEndpoint> endpoint;
    std::size_t body_limit;
};

struct Site {
    ServerOptions options;
    Router* router = nullptr;
    CorsPolicy cors{{}};
    std::vector<StaticMount> statics;     // longest prefix first
    std::vector<RealtimeMount> realtime;
    BlockingPool* blocking = nullptr;     // null: blocking routes run on the I/O threads
    std::size_t max_body_limit = 0;       // the largest body any request may have (set by listen())
    // Open connections, WebSockets included (shared with the slots, which may outlive the site).
    std::shared_ptr<std::atomic<std::size_t>> connections = std::make_shared<std::atomic<std::size_t>>(0);

    // A slot of the connection cap, held for as long as a connection is open.
    ConnectionSlot take_slot();

    const RealtimeMount* realtime_for(std::string_view path) const;
    // The answer for a routed or static request (never the realtime path).
    Response answer(Request& req) const;
};

}  // namespace zn::http

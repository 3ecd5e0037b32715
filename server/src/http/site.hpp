#pragma once
// Everything an HTTP session needs to answer a request; owned by HttpServer, read-only while
// the server runs.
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

    const RealtimeMount* realtime_for(std::string_view path) const;
    // The answer for a routed or static request (never the realtime path).
    Response answer(Request& req) const;
};

}  // namespace zn::http

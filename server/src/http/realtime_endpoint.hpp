#pragma once
// What the HTTP server hands to the realtime engine: plain requests under the engine's path
// (answered asynchronously, e.g. a long-polling GET that waits for packets) and WebSocket
// upgrade requests together with their connection. CORS is applied by the HTTP server.
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <limits>
#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace zn::http {

using Respond = std::function<void(Response)>;  // call exactly once, from any thread
// Counts the connection against the server's connection cap while it is held: keep it as long as
// the connection's socket is open.
using ConnectionSlot = std::shared_ptr<void>;

class RealtimeEndpoint {
public:
    virtual ~RealtimeEndpoint() = default;
    // The largest body accepted for a request to `target` (asked once its head is read, before the
    // body): a session may accept less before its client has authenticated.
    virtual std::size_t body_limit(std::string_view target) const {
        (void)target;
        return std::numeric_limits<std::size_t>::max();
    }
    // A non-upgrade request (GET/POST of long-polling). `respond` may be called later.
    virtual void handle(Request req, Respond respond) = 0;
    // A WebSocket upgrade request; the endpoint owns the connection (and its slot) from now on.
    virtual void upgrade(Request req, boost::beast::tcp_stream stream,
                         boost::beast::http::request<boost::beast::http::string_body> raw, ConnectionSlot slot) = 0;
    // Called by the HTTP server after its I/O threads have stopped and before its I/O context
    // goes away: drop every connection now, while the objects they use still exist.
    virtual void shutdown() {}
};

}  // namespace zn::http

#pragma once
// The Engine.IO server: checks requests, performs handshakes, keeps the session table and routes
// polling requests and WebSocket connections to their sessions.
#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "eio/connection.hpp"
#include "eio/options.hpp"
#include "http/realtime_endpoint.hpp"

namespace zn::eio {

class Server : public http::RealtimeEndpoint {
public:
    // `contexts`: the single-threaded I/O contexts connections are spread over (the HTTP
    // server's, so that a WebSocket stays on the thread that accepted it).
    static std::shared_ptr<Server> create(std::vector<boost::asio::io_context*> contexts, Options options);

    // Called on the new connection's strand for every handshake.
    virtual void on_connection(std::function<void(const std::shared_ptr<Connection>&)> fn) = 0;
    virtual std::size_t connection_count() const = 0;
    // Closes every connection ("server shutting down").
    virtual void close_all() = 0;
    virtual const Options& options() const = 0;
};

}  // namespace zn::eio

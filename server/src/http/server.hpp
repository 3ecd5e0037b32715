#pragma once
// The HTTP server: listener, one session per connection (keep-alive, body limit, read timeouts),
// CORS, static folders, the router, and the hand-over of the realtime path to the engine.
// Order of lookup for a request: CORS preflight -> realtime endpoints -> router -> static mounts
// (longest prefix first) -> 404 JSON error. Mount everything before run().
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/log_sink.hpp"
#include "http/router.hpp"

namespace boost::asio {
class io_context;
}

namespace zn::http {

class RealtimeEndpoint;  // http/realtime_endpoint.hpp (engine side)

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;        // 0 picks a free port (see HttpServer::port())
    unsigned threads = 2;          // I/O threads run by run()
    // Allowed CORS origins besides the server's own origin. "*" allows any origin.
    std::vector<std::string> cors_origins = {"app://zephyrnest.localhost"};
    // Bodies: every route takes at most body_limit (unknown paths, static files and JSON routes
    // alike), routes added as uploads take up to upload_body_limit, written to a file in spool_dir
    // as they arrive. Larger bodies answer 413 before they are read.
    std::size_t body_limit = 64u * 1024u;
    std::size_t upload_body_limit = 200u * 1024u * 1024u;
    std::filesystem::path spool_dir;                        // empty: the system's temporary folder
    std::chrono::seconds header_timeout{30};                // to receive the request head
    // The whole body must arrive within body_timeout of its head, an upload within body_timeout
    // plus its length at upload_min_rate: a deadline fixed when the head arrives.
    std::chrono::seconds body_timeout{30};
    std::size_t upload_min_rate = 64u * 1024u;              // bytes per second
    std::chrono::seconds idle_timeout{75};                  // keep-alive wait between requests
    // Where error lines go; with a debug function, also one line per request.
    LogSink log;
    // Threads that run the routes added as blocking (Router RouteOptions); 0 runs them on the I/O
    // threads. Beyond `blocking_jobs_per_thread` waiting or running requests per thread, such a
    // route answers 503 "SERVER_BUSY".
    unsigned blocking_threads = 2;
    std::size_t blocking_jobs_per_thread = 64;
    // Open connections (HTTP and WebSocket) at most; past it a new connection is answered 503
    // "SERVER_FULL" and closed. 0: the process's open-file limit minus reserved_fds.
    std::size_t max_connections = 0;
    // File descriptors kept free for everything but connections (database, uploads, mail, the
    // refusals themselves) when max_connections is derived from the open-file limit.
    std::size_t reserved_fds = 128;
    // After a failed accept (e.g. no file descriptor left) the listener pauses, doubling the pause
    // up to the maximum; such failures are logged at most once per accept_log_interval.
    std::chrono::milliseconds accept_retry_min{10};
    std::chrono::milliseconds accept_retry_max{1000};
    std::chrono::milliseconds accept_log_interval{10000};
};

class HttpServer {
public:
    HttpServer(ServerOptions options, Router& router);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves files of `dir` below the URL prefix (e.g. "/" for --ui, "/app/uploads/"). Paths are
    // resolved safely (no traversal, no hidden escapes); "dir/" requests serve index.html.
    void mount_static(std::string url_prefix, std::filesystem::path dir);
    // Hands every request whose path starts with `path_prefix` to the endpoint (Engine.IO).
    void mount_realtime(std::string path_prefix, std::shared_ptr<RealtimeEndpoint> endpoint);
    // Body limit of requests under a realtime prefix (the engine's largest message).
    void set_realtime_body_limit(const std::string& path_prefix, std::size_t limit);

    // Binds and listens; throws std::system_error when the address cannot be used.
    void listen();
    // The port actually bound (after listen()).
    std::uint16_t port() const;
    // Runs the I/O threads until stop(); calls listen() first if needed. Blocks. Before it returns,
    // every blocking route already accepted has run to its end (its answer is no longer sent).
    void run();
    // Stops on SIGINT or SIGTERM (call before run()).
    void stop_on_signals();
    // Thread-safe: closes the listener and ends run().
    void stop();

    // The first I/O context (for timers of other components). Each I/O thread runs one context
    // of its own; a connection lives on one of them from start to end.
    boost::asio::io_context& context();
    // Every I/O context, one per thread.
    std::vector<boost::asio::io_context*> contexts();
    // The options in use.
    const ServerOptions& options() const;
    // The connection cap in force (max_connections, or the one derived from the file limit) and
    // the connections open right now.
    std::size_t connection_cap() const;
    std::size_t open_connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zn::http

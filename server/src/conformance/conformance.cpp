// The protocol conformance fixture: a Socket.IO server at "/socket.io/" (or, with --engine-only,
// an Engine.IO server at "/engine.io/") that behaves like the reference test fixture of the
// protocol documents, so that their test suites and socket.io-client can be run against it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "entry.hpp"
#include "eio/server.hpp"
#include "http/server.hpp"
#include "sio/server.hpp"

namespace zn {
namespace {

constexpr auto ping_interval = std::chrono::milliseconds(300);
constexpr auto ping_timeout = std::chrono::milliseconds(200);
constexpr std::size_t max_payload = 1000000;

int usage() {
    std::fprintf(stderr, "usage: zephyrnest-server conformance --port PORT [--host ADDRESS] [--engine-only]\n"
                         "       [--max-buffered BYTES] [--stall-timeout-ms MS] [--ping-interval-ms MS]\n");
    return 2;
}

// Output limits of the engine (tests of slow readers); defaults of eio::Options otherwise.
struct OutputLimits {
    std::size_t max_buffered = eio::Options{}.max_buffered;
    std::chrono::milliseconds stall_timeout = eio::Options{}.stall_timeout;
    std::chrono::milliseconds ping_interval = zn::ping_interval;
};

void mount_engine_echo(http::HttpServer& server, const OutputLimits& limits) {
    eio::Options o;
    o.max_buffered = limits.max_buffered;
    o.stall_timeout = limits.stall_timeout;
    o.ping_interval = limits.ping_interval;
    o.ping_timeout = ping_timeout;
    o.max_payload = max_payload;
    auto engine = eio::Server::create(server.contexts(), o);
    engine->on_connection([](const std::shared_ptr<eio::Connection>& conn) {
        conn->on_message([weak = std::weak_ptr<eio::Connection>(conn)](std::string_view data, bool binary) {
            auto c = weak.lock();
            if (!c) return;
            c->send(binary ? eio::binary_frame(std::string(data)) : eio::text_frame("4" + std::string(data)));
        });
    });
    server.mount_realtime("/engine.io/", engine);
    server.set_realtime_body_limit("/engine.io/", max_payload);
}

void serve_socketio(sio::Server& io) {
    io.of("/").on_connection([](const sio::SocketRef& s) {
        s->emit("auth", boost::json::array{s->auth()});
        s->on("message", [](const sio::SocketRef& s, sio::Message& m, const sio::Ack&) {
            s->emit("message-back", std::move(m));
        });
        s->on("message-with-ack", [](const sio::SocketRef&, sio::Message& m, const sio::Ack& ack) {
            ack(std::move(m));
        });
    });
    io.of("/custom").on_connection([](const sio::SocketRef& s) {
        s->emit("auth", boost::json::array{s->auth()});
    });
}

}  // namespace

int conformance_main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    long port = -1;
    bool engine_only = false;
    OutputLimits limits;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--max-buffered" || arg == "--stall-timeout-ms" || arg == "--ping-interval-ms") && i + 1 < argc) {
            char* end = nullptr;
            const long long v = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || v <= 0) return usage();
            if (arg == "--max-buffered") limits.max_buffered = std::size_t(v);
            else if (arg == "--stall-timeout-ms") limits.stall_timeout = std::chrono::milliseconds(v);
            else limits.ping_interval = std::chrono::milliseconds(v);
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0') return usage();
        } else if (arg == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (arg == "--engine-only") {
            engine_only = true;
        } else {
            return usage();
        }
    }
    if (port < 0 || port > 65535) return usage();

    try {
        http::Router router;
        http::ServerOptions options;
        options.host = host;
        options.port = static_cast<std::uint16_t>(port);
        options.cors_origins = {"*"};
        http::HttpServer server(options, router);
        std::unique_ptr<sio::Server> io;
        if (engine_only) {
            mount_engine_echo(server, limits);
        } else {
            sio::Options o;
            o.path = "/socket.io/";
            o.ping_interval = limits.ping_interval;
            o.ping_timeout = ping_timeout;
            o.connect_timeout = std::chrono::milliseconds(1000);
            o.max_payload = max_payload;
            o.max_buffered = limits.max_buffered;
            o.stall_timeout = limits.stall_timeout;
            o.event_limits.fallback = {0, 0};  // the reference server has no rate limits
            io = std::make_unique<sio::Server>(server, o);
            serve_socketio(*io);
        }
        server.listen();
        server.stop_on_signals();
        std::printf("zephyrnest-server conformance: listening on %s:%u (%s)\n", host.c_str(), server.port(),
                    engine_only ? "/engine.io/" : "/socket.io/");
        std::fflush(stdout);
        server.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephyrnest-server conformance: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace zn

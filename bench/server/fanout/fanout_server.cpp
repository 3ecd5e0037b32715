// The room relay the fan-out benchmark drives, on this server's HTTP and Socket.IO layers:
// "join" (room) puts the socket in a room; "fanout" (room, ...args) sends "msg" (...args) to the
// room. The same relay is written for the reference Node server in reference_server.mjs. With a
// Redis address it joins a cluster of such relays (the server's cluster adapter).
//   zn_bench_fanout_server PORT [THREADS] [REDIS_URL]   (prints "listening on PORT" once ready)
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "http/server.hpp"
#include "redis/client.hpp"
#include "sio/redis_adapter.hpp"
#include "sio/server.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zn_bench_fanout_server PORT [THREADS] [REDIS_URL]\n");
        return 2;
    }
    zn::http::Router router;
    zn::http::ServerOptions options;
    options.port = static_cast<std::uint16_t>(std::stoi(argv[1]));
    options.threads = argc > 2 ? static_cast<unsigned>(std::stoi(argv[2])) : 2;
    options.cors_origins = {"*"};
    zn::http::HttpServer http(options, router);
    zn::sio::Options so;
    so.path = "/socket.io/";
    std::unique_ptr<zn::sio::RedisCluster> cluster;
    if (argc > 3) {
        const auto address = zn::redis::parse_url(argv[3]);
        if (!address) return std::fprintf(stderr, "bad Redis address %s\n", argv[3]), 2;
        auto log = [](const std::string& l) { std::fprintf(stderr, "%s\n", l.c_str()); };
        cluster = std::make_unique<zn::sio::RedisCluster>(*address, zn::sio::RedisCluster::Logs{log, log});
        so.adapter_factory = cluster->adapter_factory();
        cluster->start();
        while (!cluster->connected()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    zn::sio::Server io(http, so);
    io.of("/").on_connection([&io](const zn::sio::SocketRef& s) {
        s->on("join", [](const zn::sio::SocketRef& s, zn::sio::Message& m, const zn::sio::Ack& ack) {
            if (!m.args.empty() && m.args[0].is_string()) s->join(std::string(m.args[0].get_string()));
            ack();
        });
        s->on("fanout", [&io](const zn::sio::SocketRef&, zn::sio::Message& m, const zn::sio::Ack&) {
            if (m.args.empty() || !m.args[0].is_string()) return;
            const std::string room(m.args[0].get_string());
            m.args.erase(m.args.begin());
            io.to(room).emit("msg", std::move(m));
        });
    });
    http.listen();
    http.stop_on_signals();
    std::printf("listening on %u\n", unsigned(http.port()));
    std::fflush(stdout);
    http.run();
    if (cluster) cluster->stop();
    return 0;
}

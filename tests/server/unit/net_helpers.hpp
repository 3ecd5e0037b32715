#pragma once
// Loopback helpers for tests that run the real HTTP and realtime servers in-process: a server
// running on its own threads, a raw HTTP exchange and a minimal synchronous WebSocket client.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <string>
#include <thread>

#include "http/server.hpp"

namespace zn::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// An HttpServer listening on a free loopback port, run by background threads.
class RunningServer {
public:
    RunningServer(http::ServerOptions options, http::Router& router) : server_(std::move(options), router) {}
    ~RunningServer() { stop(); }
    http::HttpServer& server() { return server_; }
    void start() {
        server_.listen();
        thread_ = std::thread([this] { server_.run(); });
    }
    void stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return server_.port(); }

private:
    http::HttpServer server_;
    std::thread thread_;
};

inline tcp::socket connect_to(std::uint16_t port) {
    static asio::io_context ioc;
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    return s;
}

// Sends raw bytes and reads one response (with its body).
inline beast::http::response<beast::http::string_body> http_exchange(tcp::socket& s, const std::string& raw,
                                                                bool head = false) {
    asio::write(s, asio::buffer(raw));
    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::string_body> parser;
    parser.body_limit(1u << 30);
    parser.skip(head);
    beast::http::read(s, buffer, parser);
    return parser.release();
}

inline beast::http::response<beast::http::string_body> http_exchange(std::uint16_t port, const std::string& raw,
                                                                bool head = false) {
    auto s = connect_to(port);
    return http_exchange(s, raw, head);
}

// True when the server closes the connection (reading yields end of stream or a reset).
inline bool closed_by_server(tcp::socket& s) {
    char c;
    boost::system::error_code ec;
    while (!ec) s.read_some(asio::buffer(&c, 1), ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
}

// A WebSocket client speaking raw Engine.IO frames; answers server pings by itself.
class WsClient {
public:
    WsClient(std::uint16_t port, const std::string& target) : ws_(connect_to(port)) {
        ws_.handshake("127.0.0.1:" + std::to_string(port), target);
    }
    void send(const std::string& text) {
        ws_.text(true);
        ws_.write(asio::buffer(text));
    }
    void send_binary(const std::string& bytes) {
        ws_.binary(true);
        ws_.write(asio::buffer(bytes));
    }
    // The next frame that is not a ping; `binary` tells its kind. Throws when the connection ends.
    std::string read(bool* binary = nullptr) {
        for (;;) {
            beast::flat_buffer buffer;
            ws_.read(buffer);
            std::string data = beast::buffers_to_string(buffer.data());
            if (ws_.got_text() && data == "2") {
                send("3");
                continue;
            }
            if (binary) *binary = ws_.got_binary();
            return data;
        }
    }
    // Reads until the server closes the connection; true when it did.
    bool wait_closed() {
        try {
            for (;;) read();
        } catch (const boost::system::system_error&) {
            return true;
        }
    }

private:
    beast::websocket::stream<tcp::socket> ws_;
};

}  // namespace zn::test

// The fastest answer this machine can give over HTTP with Beast: every request gets the same small
// JSON body, with keep-alive, on N I/O threads. It is the ceiling the REST benchmark compares the
// real "/api/user/me" against.
//   zn_bench_bare_beast PORT [THREADS]   (prints "listening on PORT" once ready)
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Every request gets this same body, copied into each response.
const std::string kBody = R"({"success":true,"data":{"userId":1,"username":"bench"}})";

// One Session exists per accepted connection. The shared_ptr captured in each pending handler
// keeps it alive, and it is freed once a handler returns without starting another operation.
class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket s) : stream_(std::move(s)) {}
    void start() { do_read(); }

private:
    void do_read() {
        // The request is reset so a keep-alive connection does not parse into the previous
        // message; buffer_ keeps any bytes already read past the last request.
        req_ = {};
        http::async_read(stream_, buffer_, req_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_read(ec);
        });
    }
    void on_read(beast::error_code ec) {
        // Any read error, including the peer closing the connection, ends the session.
        if (ec) return;
        res_ = http::response<http::string_body>(http::status::ok, req_.version());
        res_.set(http::field::content_type, "application/json");
        // The response keeps the client's keep-alive choice, and prepare_payload sets
        // Content-Length from the body.
        res_.keep_alive(req_.keep_alive());
        res_.body() = kBody;
        res_.prepare_payload();
        http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // Only keep-alive connections go back to reading; otherwise the session ends and the
            // socket closes when the last reference is released.
            if (!ec && self->res_.keep_alive()) self->do_read();
        });
    }
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> req_;
    http::response<http::string_body> res_;
};

// Starts another accept after every accept, whether it failed or not, so the server keeps
// listening; the acceptor must live as long as io runs.
void accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](beast::error_code ec, tcp::socket s) {
        if (!ec) std::make_shared<Session>(std::move(s))->start();
        accept(acceptor);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zn_bench_bare_beast PORT [THREADS]\n");
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
    const int threads = argc > 2 ? std::stoi(argv[2]) : 2;
    asio::io_context io(threads);
    // Listens on loopback only; port 0 lets the system choose a free port, which the printed
    // local_endpoint reports.
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), port});
    accept(acceptor);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { io.stop(); });
    std::printf("listening on %u\n", unsigned(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    std::vector<std::thread> pool;
    // The main thread also runs io, so THREADS is the total count; for example, 4 starts 3 extra
    // threads.
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { io.run(); });
    io.run();
    for (auto& t : pool) t.join();
}

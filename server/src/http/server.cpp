#include "http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <optional>
#include <thread>

#include "http/session.hpp"
#include "http/site.hpp"

namespace zn::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;

    std::shared_ptr<Site> site = std::make_shared<Site>();
    // One single-threaded context per I/O thread: a connection's work never needs a lock or a
    // wake-up of another thread, and a broadcast posts once per thread, not once per connection.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<Guard> guards;
    std::unique_ptr<BlockingPool> blocking;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::uint16_t port = 0;
    std::size_t next = 0;

    explicit Impl(unsigned threads) {
        for (unsigned i = 0; i < std::max(1u, threads); ++i) {
            contexts.push_back(std::make_unique<asio::io_context>(1));
            guards.emplace_back(contexts.back()->get_executor());
        }
    }

    ~Impl() {
        stop();
        if (blocking) blocking->shutdown();  // jobs use the site and post to the contexts
        for (auto& m : site->realtime) m.endpoint->shutdown();
        signals.reset();
        acceptor.reset();
        contexts.clear();  // before the site: pending handlers may still hold sessions
    }

    void stop() {
        std::lock_guard lock(stop_mutex);
        for (auto& g : guards) g.reset();
        for (auto& c : contexts) c->stop();
    }
    std::mutex stop_mutex;

    void do_accept() {
        auto& peer = *contexts[next++ % contexts.size()];
        acceptor->async_accept(peer, [this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (!ec) {
                socket.set_option(tcp::no_delay(true), ec);
                start_session(std::move(socket), site);
            } else {
                std::fprintf(stderr, "[http] accept: %s\n", ec.message().c_str());
            }
            do_accept();
        });
    }
};

HttpServer::HttpServer(ServerOptions options, Router& router) : impl_(std::make_unique<Impl>(options.threads)) {
    impl_->site->cors = CorsPolicy(options.cors_origins);
    if (options.blocking_threads > 0) {
        impl_->blocking = std::make_unique<BlockingPool>(
            options.blocking_threads, std::size_t(options.blocking_threads) * options.blocking_jobs_per_thread);
        impl_->site->blocking = impl_->blocking.get();
    }
    impl_->site->options = std::move(options);
    impl_->site->router = &router;
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::mount_static(std::string url_prefix, std::filesystem::path dir) {
    if (url_prefix.empty() || url_prefix.back() != '/') url_prefix += '/';
    auto& statics = impl_->site->statics;
    statics.push_back({std::move(url_prefix), std::move(dir)});
    std::stable_sort(statics.begin(), statics.end(),
                     [](const StaticMount& a, const StaticMount& b) { return a.prefix.size() > b.prefix.size(); });
}

void HttpServer::mount_realtime(std::string path_prefix, std::shared_ptr<RealtimeEndpoint> endpoint) {
    impl_->site->realtime.push_back({std::move(path_prefix), std::move(endpoint), impl_->site->options.body_limit});
}

void HttpServer::set_realtime_body_limit(const std::string& path_prefix, std::size_t limit) {
    for (auto& m : impl_->site->realtime)
        if (m.prefix == path_prefix) m.body_limit = limit;
}

void HttpServer::listen() {
    if (impl_->acceptor) return;
    const auto& o = impl_->site->options;
    tcp::endpoint ep(asio::ip::make_address(o.host), o.port);
    tcp::acceptor acc(*impl_->contexts.front());
    acc.open(ep.protocol());
    acc.set_option(asio::socket_base::reuse_address(true));
    acc.bind(ep);
    acc.listen(asio::socket_base::max_listen_connections);
    impl_->port = acc.local_endpoint().port();
    impl_->acceptor.emplace(std::move(acc));
    impl_->do_accept();
}

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::run() {
    listen();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->contexts.size(); ++i)
        threads.emplace_back([c = impl_->contexts[i].get()] { c->run(); });
    impl_->contexts.front()->run();
    for (auto& t : threads) t.join();
    // The caller may destroy what the handlers use as soon as this returns.
    if (impl_->blocking) impl_->blocking->shutdown();
}

void HttpServer::stop_on_signals() {
    impl_->signals.emplace(*impl_->contexts.front(), SIGINT, SIGTERM);
    impl_->signals->async_wait([this](boost::system::error_code ec, int) {
        if (!ec) stop();
    });
}

void HttpServer::stop() {
    if (impl_) impl_->stop();
}

asio::io_context& HttpServer::context() { return *impl_->contexts.front(); }

std::vector<asio::io_context*> HttpServer::contexts() {
    std::vector<asio::io_context*> out;
    for (auto& c : impl_->contexts) out.push_back(c.get());
    return out;
}

const ServerOptions& HttpServer::options() const { return impl_->site->options; }

}  // namespace zn::http

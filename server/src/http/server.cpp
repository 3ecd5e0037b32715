#include "http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "http/session.hpp"
#include "http/site.hpp"

namespace zn::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
    std::shared_ptr<Site> site = std::make_shared<Site>();
    asio::io_context ioc;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::uint16_t port = 0;

    ~Impl() {
        ioc.stop();
        for (auto& m : site->realtime) m.endpoint->shutdown();
    }

    void do_accept() {
        acceptor->async_accept(asio::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket socket) {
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

HttpServer::HttpServer(ServerOptions options, Router& router) : impl_(std::make_unique<Impl>()) {
    impl_->site->cors = CorsPolicy(options.cors_origins);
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
    tcp::acceptor acc(impl_->ioc);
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
    const unsigned n = std::max(1u, impl_->site->options.threads);
    std::vector<std::thread> threads;
    threads.reserve(n - 1);
    for (unsigned i = 1; i < n; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop_on_signals() {
    impl_->signals.emplace(impl_->ioc, SIGINT, SIGTERM);
    impl_->signals->async_wait([this](boost::system::error_code ec, int) {
        if (!ec) stop();
    });
}

void HttpServer::stop() {
    if (!impl_) return;
    impl_->ioc.stop();
}

asio::io_context& HttpServer::context() { return impl_->ioc; }

const ServerOptions& HttpServer::options() const { return impl_->site->options; }

}  // namespace zn::http

/*
 * Runs the HTTP listener and the I/O threads, and owns the state that every session shares. Impl
 * holds one single-threaded io_context per I/O thread, the acceptor on the first of them, an
 * optional pool for blocking routes, and the Site that every session reads. listen() binds the
 * address, works out the largest body limit and the connection cap, and starts an accept loop that
 * hands each socket to the next context in turn. run() drives the first context on the calling
 * thread and the others on threads of their own until stop() releases the work guards and stops
 * every context. Realtime mounts should be added before listen(), because listen() reads their
 * body limits only once.
 */
#include "http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <mutex>
#include <optional>
#include <thread>

#include "http/session.hpp"
#include "http/site.hpp"

namespace zn::http {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Private state of HttpServer. The accept loop's members (next, the retry fields and the timer)
// are touched only by accept and timer handlers, which all run on the acceptor's context, and by
// listen().
struct HttpServer::Impl {
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;

    std::shared_ptr<Site> site = std::make_shared<Site>();
    // One single-threaded context per I/O thread: a connection's work never needs a lock or a
    // wake-up of another thread, and a broadcast posts once per thread, not once per connection.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // Each guard keeps its context's run() from returning while no work is queued; stop() resets
    // them all.
    std::vector<Guard> guards;
    // Owned here; the Site only gets a raw pointer to it, so the pool must be shut down before the
    // Site goes away.
    std::unique_ptr<BlockingPool> blocking;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::uint16_t port = 0;
    // Round-robin counter: with 3 contexts, successive accepts land on contexts 0, 1, 2, 0 and so
    // on.
    std::size_t next = 0;
    // Unlimited until compute_cap() runs in listen().
    std::size_t cap = std::numeric_limits<std::size_t>::max();
    // Accept failures: the current pause, and what is logged once per interval.
    std::optional<asio::steady_timer> retry_timer;
    // Zero means the last accept succeeded, so the next failure starts again at accept_retry_min.
    std::chrono::milliseconds retry_delay{0};
    std::chrono::steady_clock::time_point last_accept_log{};
    std::size_t unlogged_failures = 0;

    // A thread count of 0 still yields one context; the concurrency hint of 1 matches the one
    // thread that runs each context.
    explicit Impl(unsigned threads) {
        for (unsigned i = 0; i < std::max(1u, threads); ++i) {
            contexts.push_back(std::make_unique<asio::io_context>(1));
            guards.emplace_back(contexts.back()->get_executor());
        }
    }

    ~Impl() {
        // Stopping first ensures that no handler runs while the members below are torn down.
        stop();
        if (blocking) blocking->shutdown();  // jobs use the site and post to the contexts
        // Realtime endpoints may hold connections on these contexts, so they are shut down while
        // the contexts still exist.
        for (auto& m : site->realtime) m.endpoint->shutdown();
        signals.reset();
        retry_timer.reset();
        acceptor.reset();
        contexts.clear();  // before the site: pending handlers may still hold sessions
    }

    // Can be reached at the same time from the signal handler and from other threads; the mutex
    // keeps the guard resets and context stops from interleaving.
    void stop() {
        std::lock_guard lock(stop_mutex);
        for (auto& g : guards) g.reset();
        for (auto& c : contexts) c->stop();
    }
    std::mutex stop_mutex;

    void do_accept() {
        // Picks the context on which the accepted socket, and so its whole session, will live.
        auto& peer = *contexts[next++ % contexts.size()];
        acceptor->async_accept(peer, [this](boost::system::error_code ec, tcp::socket socket) {
            // An aborted operation or a closed acceptor ends the loop without arming another
            // accept.
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (ec) return on_accept_error(ec);
            // A success resets the backoff.
            retry_delay = std::chrono::milliseconds(0);
            // A failure to set TCP_NODELAY is ignored; ec is only reused as scratch.
            socket.set_option(tcp::no_delay(true), ec);
            // Relaxed and unsynchronised with the accept itself, so the cap is a soft limit that
            // concurrent closes or opens can shift by a few.
            const bool full = site->connections->load(std::memory_order_relaxed) >= cap;
            if (full) {
                site->options.log.write_debug("[http] connection refused: " + std::to_string(site->connections->load()) +
                                              " open, at most " + std::to_string(cap));
                // A refused connection still takes a slot, so it counts as open while its 503 is
                // being written and drained.
                refuse_session(std::move(socket), site, site->take_slot());
            } else {
                start_session(std::move(socket), site, site->take_slot());
            }
            // Arms the next accept only after this one is handled, so exactly one accept is
            // pending at a time.
            do_accept();
        });
    }

    // Typically no file descriptor is left: accepting again at once would fail again at once, so
    // pause (doubling the pause up to the maximum) and log once per interval.
    void on_accept_error(const boost::system::error_code& ec) {
        const auto& o = site->options;
        ++unlogged_failures;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_accept_log >= o.accept_log_interval) {
            o.log.write_error("[http] accept: " + ec.message() + " (" + std::to_string(unlogged_failures) +
                              " times since the last line; " + std::to_string(site->connections->load()) +
                              " connections open); retrying with a pause");
            last_accept_log = now;
            unlogged_failures = 0;
        }
        // With the defaults of 10 and 1000 ms, the pauses run 10, 20, 40, …, 640 and then stay at
        // 1000 until an accept succeeds.
        retry_delay = retry_delay.count() == 0 ? o.accept_retry_min : std::min(retry_delay * 2, o.accept_retry_max);
        // Created lazily on the acceptor's executor, so its handler runs on the same thread as the
        // accept handlers.
        if (!retry_timer) retry_timer.emplace(acceptor->get_executor());
        retry_timer->expires_after(retry_delay);
        retry_timer->async_wait([this](boost::system::error_code ec) {
            // A cancelled wait or a closed acceptor stops the retry loop.
            if (!ec && acceptor && acceptor->is_open()) do_accept();
        });
    }

    // max_connections, or the open-file limit minus the reserve (no cap without a limit).
    void compute_cap() {
        const auto& o = site->options;
        rlimit rl{};
        // A failed getrlimit is treated like an unlimited one.
        const bool limited = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY;
        const std::size_t files = limited ? std::size_t(rl.rlim_cur) : std::numeric_limits<std::size_t>::max();
        // Example: rlim_cur 1024 with 128 reserved gives 896; when the reserve is at least the
        // limit, the cap falls to 1 rather than wrapping around.
        const std::size_t derived = files > o.reserved_fds ? files - o.reserved_fds : 1;
        cap = o.max_connections ? o.max_connections : derived;
        // Warns only; the explicit max_connections still wins over the derived value.
        if (o.max_connections && limited && o.max_connections > derived)
            o.log.write_error("[http] max_connections " + std::to_string(o.max_connections) +
                              " is above the open-file limit " + std::to_string(files) + " minus " +
                              std::to_string(o.reserved_fds) + " reserved: past " + std::to_string(derived) +
                              " connections, new ones may fail to be accepted");
    }
};

// The blocking pool is built from the options before they are moved into the Site at the end,
// which is why that move must stay last among the reads of options.
HttpServer::HttpServer(ServerOptions options, Router& router) : impl_(std::make_unique<Impl>(options.threads)) {
    impl_->site->cors = CorsPolicy(options.cors_origins);
    if (options.blocking_threads > 0) {
        // Queue capacity is threads times jobs per thread; the defaults give 2 × 64 = 128 waiting
        // or running jobs.
        impl_->blocking = std::make_unique<BlockingPool>(
            options.blocking_threads, std::size_t(options.blocking_threads) * options.blocking_jobs_per_thread,
            options.log);
        impl_->site->blocking = impl_->blocking.get();
    }
    impl_->site->options = std::move(options);
    impl_->site->router = &router;
    // The router gets the Site's copy of the log sink, which lives as long as the server.
    router.set_log(impl_->site->options.log);
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::mount_static(std::string url_prefix, std::filesystem::path dir) {
    // Normalises prefixes to end in a slash: "" becomes "/" and "/app" becomes "/app/".
    if (url_prefix.empty() || url_prefix.back() != '/') url_prefix += '/';
    auto& statics = impl_->site->statics;
    statics.push_back({std::move(url_prefix), std::move(dir)});
    // Keeps the longest prefix first so that "/app/uploads/" wins over "/"; the stable sort keeps
    // mount order among prefixes of equal length.
    std::stable_sort(statics.begin(), statics.end(),
                     [](const StaticMount& a, const StaticMount& b) { return a.prefix.size() > b.prefix.size(); });
}

void HttpServer::mount_realtime(std::string path_prefix, std::shared_ptr<RealtimeEndpoint> endpoint) {
    // The mount starts with the general body_limit; set_realtime_body_limit can change it.
    impl_->site->realtime.push_back({std::move(path_prefix), std::move(endpoint), impl_->site->options.body_limit});
}

void HttpServer::set_realtime_body_limit(const std::string& path_prefix, std::size_t limit) {
    // Updates every mount with exactly this prefix; an unknown prefix changes nothing.
    for (auto& m : impl_->site->realtime)
        if (m.prefix == path_prefix) m.body_limit = limit;
}

void HttpServer::listen() {
    // A second call, including the one run() makes, does nothing.
    if (impl_->acceptor) return;
    const auto& o = impl_->site->options;
    tcp::endpoint ep(asio::ip::make_address(o.host), o.port);
    // The acceptor lives on the first context, so every accept handler runs there.
    tcp::acceptor acc(*impl_->contexts.front());
    acc.open(ep.protocol());
    acc.set_option(asio::socket_base::reuse_address(true));
    acc.bind(ep);
    acc.listen(asio::socket_base::max_listen_connections);
    // Records the real port, which matters when o.port is 0.
    impl_->port = acc.local_endpoint().port();
    impl_->acceptor.emplace(std::move(acc));
    auto& site = *impl_->site;
    // The parser must accept the largest body any route might take, since the route's own limit is
    // known only after the head is read.
    site.max_body_limit = std::max(o.body_limit, o.upload_body_limit);
    for (const auto& m : site.realtime) site.max_body_limit = std::max(site.max_body_limit, m.body_limit);
    impl_->compute_cap();
    impl_->do_accept();
}

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::run() {
    // May throw if binding fails, before any thread is started.
    listen();
    std::vector<std::thread> threads;
    // Contexts 1 and up get their own threads; the caller's thread runs context 0, which also
    // carries the acceptor and the signal set.
    for (std::size_t i = 1; i < impl_->contexts.size(); ++i)
        threads.emplace_back([c = impl_->contexts[i].get()] { c->run(); });
    impl_->contexts.front()->run();
    for (auto& t : threads) t.join();
    // The caller may destroy what the handlers use as soon as this returns.
    if (impl_->blocking) impl_->blocking->shutdown();
}

void HttpServer::stop_on_signals() {
    // Bound to the first context; after one signal, stop() ends run().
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

std::size_t HttpServer::connection_cap() const { return impl_->cap; }

std::size_t HttpServer::open_connections() const { return impl_->site->connections->load(); }

}  // namespace zn::http

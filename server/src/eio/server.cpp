/*
 * Implements the server and its session table together: one mutex-guarded map from sid to Session,
 * shared by all threads. handle() serves long-polling: a handshake creates a session on the next
 * shard in turn, and any other request goes by sid to the session's poll or post handler.
 * upgrade() does the same for WebSocket requests, creating the session on the accepting shard or
 * passing the socket to an existing session as an upgrade probe. Sessions take themselves out
 * through a weak pointer when they finalize, and shutdown() empties the table and abandons them
 * all.
 */
#include "eio/server.hpp"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "eio/ids.hpp"
#include "eio/session.hpp"

namespace zn::eio {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

// Copies only the remote address and the query, which a connection keeps for its whole life.
HandshakeInfo info_of(const http::Request& req) {
    return HandshakeInfo{req.remote_address, req.query};
}

// The socket of an accepted connection, moved onto `executor` when it lives elsewhere, so that
// all of a session's work runs on its shard's thread.
asio::ip::tcp::socket take_socket(beast::tcp_stream& stream, const asio::any_io_executor& executor) {
    // After this the stream no longer owns the socket.
    asio::ip::tcp::socket old = stream.release_socket();
    // Already on the target shard: the socket is used as it is.
    if (old.get_executor() == executor) return old;
    boost::system::error_code ec;
    // The protocol is needed to re-register the native handle with a socket on the other executor.
    // If this or release() fails, an unopened socket is returned and the old one closes when it
    // goes out of scope.
    const auto protocol = old.local_endpoint(ec).protocol();
    asio::ip::tcp::socket moved(executor);
    if (ec) return moved;
    const auto handle = old.release(ec);
    if (!ec) moved.assign(protocol, handle, ec);
    return moved;
}

// Answers a rejected upgrade with the JSON error as a plain HTTP reply in the request's HTTP
// version, then shuts the connection down. The shared pointers keep the stream and the response
// alive until the write completes. The slot lives in the handler, so it is released only once the
// socket is closed.
void reject_upgrade(beast::tcp_stream stream, RequestError error, unsigned version, http::ConnectionSlot slot) {
    const http::Response r = error_response(error);
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(r.status), version);
    for (const auto& [k, v] : r.headers) res->set(k, v);
    res->body() = r.body;
    // The socket is closed right after the write, so the reply announces that the connection ends.
    res->keep_alive(false);
    res->prepare_payload();
    auto s = std::make_shared<beast::tcp_stream>(std::move(stream));
    bhttp::async_write(*s, *res, [s, res, slot = std::move(slot)](beast::error_code, std::size_t) {
        beast::error_code ec;
        s->socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        s->close();
    });
}

class ServerImpl final : public Server, public SessionTable, public std::enable_shared_from_this<ServerImpl> {
public:
    ServerImpl(std::vector<asio::io_context*> contexts, Options options)
        : contexts_(std::move(contexts)), options_(options) {}

    void on_connection(std::function<void(const std::shared_ptr<Connection>&)> fn) override {
        std::lock_guard lock(mutex_);
        on_connection_ = std::move(fn);
    }

    std::size_t connection_count() const override {
        std::lock_guard lock(mutex_);
        return sessions_.size();
    }

    // Sessions are copied under the lock and closed outside it; close() only posts to each
    // session's strand.
    void close_all() override {
        std::vector<std::shared_ptr<Session>> all;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, s] : sessions_) all.push_back(s);
        }
        for (auto& s : all) s->close("server shutting down");
    }

    const Options& options() const override { return options_; }

    // The table is swapped out, so sessions that finalize later find nothing to remove. They are
    // abandoned without any callbacks.
    void shutdown() override {
        std::unordered_map<std::string, std::shared_ptr<Session>> sessions;
        {
            std::lock_guard lock(mutex_);
            sessions.swap(sessions_);
            on_connection_ = nullptr;
        }
        for (auto& [id, s] : sessions) s->abandon();
    }

    void remove(const std::string& sid) override {
        std::lock_guard lock(mutex_);
        sessions_.erase(sid);
    }

    // The sid is read from the raw target so that a known session's current limit applies to its
    // POST body. Handshakes and unknown sids get the initial limit, clamped: initial 1 MiB with
    // max 200 MiB gives 1 MiB, and initial 0 gives 200 MiB.
    std::size_t body_limit(std::string_view target) const override {
        const auto sid = sid_of(target);
        if (auto session = sid.empty() ? nullptr : find(sid)) return session->max_payload();
        return options_.initial_max_payload ? std::min(options_.initial_max_payload, options_.max_payload)
                                            : options_.max_payload;
    }

    void handle(http::Request req, http::Respond respond) override {
        RequestCheck check;
        // Passing upgrade=false makes any "transport=websocket" arriving as plain HTTP a bad
        // request.
        if (auto e = check_request(req, false, check)) return respond(error_response(*e));
        if (!check.sid) {
            // Round robin over the shards: with 2 contexts, counter value 5 picks shard 1.
            auto session = create(info_of(req), next_shard_++ % contexts_.size());
            return session->start_polling(std::move(respond));
        }
        auto session = find(*check.sid);
        if (!session) return respond(error_response(RequestError::unknown_sid));
        // GET fetches queued output and POST delivers client packets; any other method on a
        // session is a bad request.
        if (req.method == "GET") return session->handle_poll(std::move(respond));
        if (req.method == "POST") return session->handle_post(std::move(req.body), std::move(respond));
        respond(error_response(RequestError::bad_request));
    }

    void upgrade(http::Request req, beast::tcp_stream stream, RawRequest raw, http::ConnectionSlot slot) override {
        RequestCheck check;
        if (auto e = check_request(req, true, check))
            return reject_upgrade(std::move(stream), *e, raw.version(), std::move(slot));
        if (!check.sid) {
            // A new WebSocket session is placed on the shard whose thread accepted the stream, so
            // take_socket normally returns the socket unchanged.
            auto session = create(info_of(req), shard_of(stream.get_executor()));
            auto socket = take_socket(stream, session->executor());
            return session->start_websocket(std::move(socket), std::move(raw), std::move(slot));
        }
        auto session = find(*check.sid);
        if (!session)
            return reject_upgrade(std::move(stream), RequestError::unknown_sid, raw.version(), std::move(slot));
        // With upgrades disabled, only an existing session's upgrade is refused; a fresh WebSocket
        // handshake is still accepted above.
        if (!options_.allow_upgrades)
            return reject_upgrade(std::move(stream), RequestError::bad_request, raw.version(), std::move(slot));
        // The session may live on another shard than the one that accepted this stream.
        auto socket = take_socket(stream, session->executor());
        session->handle_upgrade(std::move(socket), std::move(raw), std::move(slot));
    }

private:
    // The "sid" query parameter of a request target ("" when absent); ids need no decoding.
    static std::string_view sid_of(std::string_view target) {
        const auto q = target.find('?');
        if (q == std::string_view::npos) return {};
        std::string_view query = target.substr(q + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view param = query.substr(0, amp);
            // Only an exact "sid=" parameter matches ("xsid=" is skipped), and the first one found
            // wins.
            if (param.substr(0, 4) == "sid=") return param.substr(4);
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
        return {};
    }

    // The shard whose context runs `executor` (the first one when none does).
    unsigned shard_of(const asio::any_io_executor& executor) const {
        // Falls back to shard 0 when the executor belongs to none of the contexts.
        for (unsigned i = 0; i < contexts_.size(); ++i)
            if (executor == asio::any_io_executor(contexts_[i]->get_executor())) return i;
        return 0;
    }

    // The handler is copied under the lock and then called on the session's strand. The session is
    // built outside the lock because random_id() may throw.
    std::shared_ptr<Session> create(HandshakeInfo info, unsigned shard) {
        std::function<void(const std::shared_ptr<Connection>&)> on_open;
        {
            std::lock_guard lock(mutex_);
            on_open = on_connection_;
        }
        auto session = std::make_shared<Session>(contexts_[shard]->get_executor(), shard, random_id(), std::move(info),
                                                 options_, weak_from_this(), std::move(on_open));
        std::lock_guard lock(mutex_);
        sessions_.emplace(session->id(), session);
        return session;
    }

    std::shared_ptr<Session> find(std::string_view sid) const {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(std::string(sid));
        return it == sessions_.end() ? nullptr : it->second;
    }

    std::vector<asio::io_context*> contexts_;
    // Atomic because handle() can run on several threads at once.
    std::atomic<unsigned> next_shard_{0};
    Options options_;
    // Guards on_connection_ and sessions_.
    mutable std::mutex mutex_;
    std::function<void(const std::shared_ptr<Connection>&)> on_connection_;
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
};

}  // namespace

std::shared_ptr<Server> Server::create(std::vector<asio::io_context*> contexts, Options options) {
    // At least one context is required, because handle() takes the counter modulo the context
    // count and shard_of falls back to index 0.
    if (contexts.empty()) throw std::invalid_argument("the engine needs at least one I/O context");
    return std::make_shared<ServerImpl>(std::move(contexts), options);
}

}  // namespace zn::eio

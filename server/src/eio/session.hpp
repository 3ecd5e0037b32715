/*
 * Declares Session, the engine's per-client Connection, which runs on one shard's strand, starts
 * on HTTP long-polling and can move to a WebSocket. Output waits in queue_ for polls, or goes to a
 * WsTransport once one is in use. The server drives it through the start_ and handle_ entry
 * points, while users see only the Connection interface of send, close and callbacks. A
 * SessionTable, held weakly, is asked to remove the session by id. Three timers cover pings, the
 * upgrade and stalled output.
 */
#pragma once
// The Connection implementation (internal to the engine).
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <optional>

#include "eio/connection.hpp"
#include "eio/errors.hpp"
#include "eio/options.hpp"
#include "eio/parser.hpp"
#include "eio/ws_transport.hpp"
#include "http/realtime_endpoint.hpp"

namespace zn::eio {

// Interface the session calls to remove an id. It is held through a weak_ptr, so a session never
// keeps its table alive and must lock it before each use.
class SessionTable {
public:
    virtual ~SessionTable() = default;
    virtual void remove(const std::string& sid) = 0;
};

using RawRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Must be created through a shared_ptr, because shared_from_this only works on an object already
// owned by one.
class Session final : public Connection, public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::any_io_executor executor, unsigned shard, std::string id, HandshakeInfo info,
            const Options& options,
            std::weak_ptr<SessionTable> table,
            std::function<void(const std::shared_ptr<Connection>&)> on_open);

    const std::string& id() const override { return id_; }
    const HandshakeInfo& handshake() const override { return info_; }
    // Returns the strand rather than a plain executor, so work posted through it runs serialized
    // with the session's own handlers.
    boost::asio::any_io_executor executor() const override { return strand_; }
    unsigned shard() const override { return shard_; }
    void send(std::vector<Frame> frames) override;
    void send_local(const std::vector<Frame>& frames) override;
    using Connection::send;
    void close(std::string reason) override;
    void set_max_payload(std::size_t bytes) override;
    std::size_t max_payload() const override { return max_payload_; }
    void on_message(std::function<void(std::string_view, bool)> fn) override { on_message_ = std::move(fn); }
    void on_close(std::function<void(const std::string&)> fn) override { on_close_ = std::move(fn); }

    // Entry points used by the server; each hops onto the strand.
    void start_polling(http::Respond respond);
    void start_websocket(boost::asio::ip::tcp::socket socket, RawRequest request, http::ConnectionSlot slot);
    void handle_poll(http::Respond respond);
    void handle_post(std::string body, http::Respond respond);
    void handle_upgrade(boost::asio::ip::tcp::socket socket, RawRequest request, http::ConnectionSlot slot);
    // Drops everything at once, without callbacks. Only once no thread runs the I/O context.
    void abandon();

private:
    using WsPtr = std::shared_ptr<WsTransport>;

    void accept_ws(boost::asio::ip::tcp::socket socket, RawRequest request, bool probe, http::ConnectionSlot slot);
    // Static because it answers a refused upgrade with no session, so the options come in as an
    // argument.
    static void refuse_ws(boost::asio::ip::tcp::socket socket, const RawRequest& request, const Options& options,
                          http::ConnectionSlot slot);
    void on_ws_frame(const WsPtr& ws, std::string data, bool binary);
    void on_probe_frame(const WsPtr& ws, const Packet& p);
    void ws_enqueue(const WsPtr& ws, const std::vector<Frame>& frames);
    void ws_shutdown(const WsPtr& ws);
    void drop_probe();

    void on_packet(Packet p);
    void enqueue(const std::vector<Frame>& frames);
    void flush_poll();
    void respond_poll(std::string body);
    std::size_t queued_output() const;
    std::uint64_t output_progress() const;
    void watch_stall();
    void drop_output();
    void schedule_ping();
    void on_ping_timer();
    // graceful: the server asked to close (queued packets are still delivered); error: a broken
    // rule or a timeout; client: the client closed or broke the transport.
    enum class CloseKind { graceful, error, client };
    void close_now(const std::string& reason, CloseKind kind);
    void finalize();
    std::string open_packet(bool upgrades) const;
    void debug(const char* what) const;

    boost::asio::any_io_executor strand_;  // single-threaded context of the shard
    unsigned shard_;
    std::string id_;
    HandshakeInfo info_;
    const Options options_;
    std::weak_ptr<SessionTable> table_;
    std::function<void(const std::shared_ptr<Connection>&)> on_open_;
    std::function<void(std::string_view, bool)> on_message_;
    std::function<void(const std::string&)> on_close_;

    Transport transport_ = Transport::polling;
    std::vector<Frame> queue_;  // polling output (also held back during an upgrade)
    std::size_t queued_bytes_ = 0;
    // At most one held poll response at a time, since this is a single optional.
    std::optional<http::Respond> pending_get_;
    WsPtr ws_;
    // A second WebSocket opened in probe mode during an upgrade, kept apart from ws_ until
    // drop_probe or a switch-over.
    WsPtr probe_;
    bool upgrading_ = false;
    bool closed_ = false;
    bool lingering_ = false;
    bool finalized_ = false;
    bool awaiting_pong_ = false;
    boost::asio::steady_timer ping_timer_;
    boost::asio::steady_timer upgrade_timer_;
    boost::asio::steady_timer stall_timer_;
    bool stall_watched_ = false;
    std::uint64_t polls_answered_ = 0;
    // Atomic, so max_payload() can be read from any thread without racing set_max_payload.
    std::atomic<std::size_t> max_payload_;
};

}  // namespace zn::eio

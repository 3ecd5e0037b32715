/*
 * Runs one Engine.IO session. Its state is touched only on strand_, and each public entry point
 * posts its work there. With polling, output gathers in queue_ and is flushed into the one GET
 * being held; with WebSocket, output goes straight to the transport. An upgrade keeps the new
 * socket in probe_ through the "2probe"/"3probe"/"5" exchange, then moves queued output to it.
 * close_now ends the session once; finalize takes it out of the table, possibly after a linger
 * that lets a last poll fetch the close packet.
 */
#include "eio/session.hpp"

#include <boost/asio/post.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

#include "eio/base64.hpp"

namespace zn::eio {
namespace asio = boost::asio;
namespace beast = boost::beast;

// The string sits behind a shared pointer, so one broadcast frame is shared by every connection it
// reaches.
Frame text_frame(std::string encoded) { return {std::make_shared<const std::string>(std::move(encoded)), false}; }
Frame binary_frame(std::string bytes) { return {std::make_shared<const std::string>(std::move(bytes)), true}; }

namespace {
// Control frames are built once and indexed by their digit minus '0' (open 0 through noop 6), so
// sending them allocates nothing.
const Frame& frame_of(PacketType type) {
    static const Frame frames[] = {text_frame("0"), text_frame("1"), text_frame("2"), text_frame("3"),
                                   text_frame("4"), text_frame("5"), text_frame("6")};
    return frames[static_cast<char>(type) - '0'];
}

// Counts frame contents only, without separators or base64 growth.
std::size_t bytes_of(const std::vector<Frame>& frames) {
    std::size_t n = 0;
    for (const auto& f : frames) n += f.data->size();
    return n;
}
}  // namespace

// The starting limit is initial_max_payload clamped to max_payload, or max_payload when the
// initial value is 0.
Session::Session(asio::any_io_executor executor, unsigned shard, std::string id, HandshakeInfo info,
                 const Options& options, std::weak_ptr<SessionTable> table,
                 std::function<void(const std::shared_ptr<Connection>&)> on_open)
    : strand_(std::move(executor)), shard_(shard), id_(std::move(id)), info_(std::move(info)), options_(options),
      table_(std::move(table)), on_open_(std::move(on_open)), ping_timer_(strand_), upgrade_timer_(strand_),
      stall_timer_(strand_),
      max_payload_(options.initial_max_payload ? std::min(options.initial_max_payload, options.max_payload)
                                                : options.max_payload) {}

// Also applies to the live WebSocket and to a pending probe; polling bodies are checked against
// max_payload_ in handle_post. With defaults, asking for 500 MiB gives 200 MiB.
void Session::set_max_payload(std::size_t bytes) {
    max_payload_ = std::min(bytes, options_.max_payload);
    if (ws_) ws_->set_max_message(max_payload_);
    if (probe_) probe_->set_max_message(max_payload_);
}

void Session::debug(const char* what) const {
    // The message is built only when debugging is on.
    if (options_.log.debugging()) options_.log.write_debug("[engine] " + id_ + ": " + what);
}

// The WebSocket upgrade is offered only in the polling handshake, and only if allowed. maxPayload
// reports the engine limit, not the session's current one.
std::string Session::open_packet(bool upgrades) const {
    boost::json::object o;
    o["sid"] = id_;
    boost::json::array up;
    if (upgrades && options_.allow_upgrades) up.push_back("websocket");
    o["upgrades"] = std::move(up);
    o["pingInterval"] = options_.ping_interval.count();
    o["pingTimeout"] = options_.ping_timeout.count();
    o["maxPayload"] = options_.max_payload;
    return "0" + boost::json::serialize(o);
}

// ---- entry points --------------------------------------------------------------------------

void Session::start_polling(http::Respond respond) {
    // The open callback runs before the handshake reply, so the upper layer's handlers are set
    // before any client packet can arrive. The open packet goes to the GET directly, not through
    // queue_.
    asio::post(strand_, [self = shared_from_this(), respond = std::move(respond)]() mutable {
        if (self->on_open_) self->on_open_(self);
        self->pending_get_ = std::move(respond);
        self->respond_poll(self->open_packet(true));
        self->schedule_ping();
    });
}

void Session::start_websocket(asio::ip::tcp::socket socket, RawRequest request, http::ConnectionSlot slot) {
    asio::post(strand_, [self = shared_from_this(), s = std::move(socket), r = std::move(request),
                         slot = std::move(slot)]() mutable {
        // The transport is marked WebSocket before the handshake, so a failed handshake closes
        // without the polling linger.
        self->transport_ = Transport::websocket;
        self->accept_ws(std::move(s), std::move(r), false, std::move(slot));
    });
}

void Session::handle_poll(http::Respond respond) {
    asio::post(strand_, [self = shared_from_this(), respond = std::move(respond)]() mutable {
        // finalized_ rather than closed_: a session that is closed but lingering still lets one
        // GET fetch its close packet.
        if (self->finalized_) return respond(error_response(RequestError::unknown_sid));
        if (self->transport_ != Transport::polling) return respond(error_response(RequestError::bad_request));
        // Only one GET can be held at a time.
        if (self->pending_get_) {
            // Two long-polls at once: the client is confused; end the session.
            respond(error_response(RequestError::bad_request));
            self->close_now("transport error", CloseKind::error);
            return;
        }
        self->pending_get_ = std::move(respond);
        // A graceful close while no poll was waiting left a close packet queued. This poll
        // delivers it and ends the session.
        if (self->lingering_) {
            self->flush_poll();
            return self->finalize();
        }
        // While an upgrade is under way, an empty queue gets a noop so that this poll returns at
        // once instead of being held.
        if (self->upgrading_ && self->queue_.empty()) self->queue_.push_back(frame_of(PacketType::noop));
        self->flush_poll();
    });
}

void Session::handle_post(std::string body, http::Respond respond) {
    asio::post(strand_, [self = shared_from_this(), body = std::move(body), respond = std::move(respond)]() mutable {
        // closed_ here, unlike GET: after a close, even a lingering session takes no more client
        // packets.
        if (self->closed_) return respond(error_response(RequestError::unknown_sid));
        if (self->transport_ != Transport::polling) return respond(error_response(RequestError::bad_request));
        // The size is checked before any parsing; an oversized body ends the session.
        if (body.size() > self->max_payload_) {
            respond(error_response(RequestError::bad_request));
            return self->close_now("transport error", CloseKind::error);
        }
        auto packets = decode_payload(body);
        if (!packets) {
            respond(error_response(RequestError::bad_request));
            return self->close_now("parse error", CloseKind::error);
        }
        // "ok" is sent before the packets are handled, so message callbacks run after the reply.
        http::Response ok;
        ok.body = "ok";
        ok.set_header("Content-Type", "text/html");
        respond(std::move(ok));
        for (auto& p : *packets) {
            // A packet in the body (close, or a ping from the client) can close the session; the
            // rest of the body is then ignored.
            if (self->closed_) break;
            self->on_packet(std::move(p));
        }
    });
}

void Session::handle_upgrade(asio::ip::tcp::socket socket, RawRequest request, http::ConnectionSlot slot) {
    asio::post(strand_, [self = shared_from_this(), s = std::move(socket), r = std::move(request),
                         slot = std::move(slot)]() mutable {
        // A socket refused here never touches the session: it still gets a WebSocket handshake and
        // is then closed with code 1000.
        if (self->closed_ || self->transport_ != Transport::polling || self->probe_) {
            // Already upgraded, closing, or a second probe: complete this WebSocket's handshake,
            // then close it at once; the session's own transport is left as it is.
            return refuse_ws(std::move(s), r, self->options_, std::move(slot));
        }
        self->accept_ws(std::move(s), std::move(r), true, std::move(slot));
    });
}

// ---- WebSocket -------------------------------------------------------------------------------

void Session::refuse_ws(asio::ip::tcp::socket socket, const RawRequest& request, const Options& options,
                        http::ConnectionSlot slot) {
    // An invalid handshake request just has its socket closed.
    auto answer = WsTransport::handshake_response(request);
    if (!answer) {
        beast::error_code ec;
        socket.close(ec);
        return;
    }
    // The transport keeps itself alive until the close handshake ends (or its linger expires).
    auto ws = std::make_shared<WsTransport>(std::move(socket), options.max_payload);
    // The transport holds the connection slot for as long as it lives.
    ws->slot = std::move(slot);
    ws->start(std::move(*answer));
    ws->close(1000);
}

void Session::accept_ws(asio::ip::tcp::socket socket, RawRequest request, bool probe, http::ConnectionSlot slot) {
    auto answer = WsTransport::handshake_response(request);
    if (!answer) {
        boost::system::error_code ec;
        socket.close(ec);
        // A failed direct handshake ends the session; a failed probe leaves polling running.
        if (!probe) close_now("transport error", CloseKind::error);
        return;
    }
    auto ws = std::make_shared<WsTransport>(std::move(socket), max_payload_);
    ws->slot = std::move(slot);
    // The callbacks hold the transport only weakly: a strong copy stored in its own callbacks
    // would keep it alive through itself.
    std::weak_ptr<WsTransport> weak_ws = ws;
    ws->on_message = [self = shared_from_this(), weak_ws](std::string data, bool binary) {
        if (auto ws = weak_ws.lock()) self->on_ws_frame(ws, std::move(data), binary);
    };
    ws->on_closed = [self = shared_from_this(), weak_ws](bool peer_closed) {
        auto ws = weak_ws.lock();
        if (!ws) return;
        // A closing probe only cancels the upgrade, and a closing active socket ends the session.
        // Closes of transports that are no longer current are ignored.
        if (self->probe_ == ws) return self->drop_probe();
        if (self->ws_ == ws) self->close_now(peer_closed ? "transport close" : "transport error", CloseKind::client);
    };
    ws->start(std::move(*answer));
    if (probe) {
        probe_ = ws;
        // A probe that does not finish within upgrade_timeout is dropped. The probe_ == ws check
        // makes a late timer from an older probe do nothing.
        upgrade_timer_.expires_after(options_.upgrade_timeout);
        upgrade_timer_.async_wait([self = shared_from_this(), ws](beast::error_code ec) {
            if (!ec && self->probe_ == ws) self->drop_probe();
        });
        return;
    }
    ws_ = ws;
    // The open callback runs before the open packet is queued; then the heartbeat starts.
    if (on_open_) on_open_(shared_from_this());
    ws_enqueue(ws, {text_frame(open_packet(false))});
    schedule_ping();
}

void Session::on_ws_frame(const WsPtr& ws, std::string data, bool binary) {
    // Frames from a transport the session no longer uses are dropped.
    if (ws != ws_ && ws != probe_) return;
    std::optional<Packet> p = binary ? std::optional<Packet>(decode_binary_frame(data)) : decode_packet(data);
    // A text frame decoding to "b..." is invalid over WebSocket. A bad frame on the probe cancels
    // only the upgrade.
    if (!p || (!binary && p->binary)) {  // "b..." is only for long-polling bodies
        if (ws == probe_) return drop_probe();
        return close_now("parse error", CloseKind::error);
    }
    if (ws == probe_) return on_probe_frame(ws, *p);
    on_packet(std::move(*p));
}

void Session::on_probe_frame(const WsPtr& ws, const Packet& p) {
    // Only the first "2probe" is answered; a second one, or anything else before "5", drops the
    // probe at the end.
    if (p.type == PacketType::ping && p.data == "probe" && !upgrading_) {
        ws_enqueue(ws, {text_frame("3probe")});
        upgrading_ = true;
        // End a waiting long-poll so that the client can pause polling.
        if (pending_get_ && queue_.empty()) queue_.push_back(frame_of(PacketType::noop));
        flush_poll();
        return;
    }
    if (p.type == PacketType::upgrade && upgrading_) {
        debug("upgraded to websocket");
        upgrade_timer_.cancel();
        upgrading_ = false;
        probe_.reset();
        ws_ = ws;
        transport_ = Transport::websocket;
        // A GET still waiting gets a noop to end it. Its flush also sends whatever was queued, so
        // those frames go out over polling.
        if (pending_get_) {
            queue_.push_back(frame_of(PacketType::noop));
            flush_poll();
        }
        // Output still queued for polling moves, in order, to the WebSocket. queued_bytes_ is
        // reset because the transport counts its own pending bytes.
        std::vector<Frame> held(queue_.begin(), queue_.end());
        queue_.clear();
        queued_bytes_ = 0;
        if (!held.empty()) ws_enqueue(ws_, held);
        return;
    }
    drop_probe();
}

void Session::drop_probe() {
    if (!probe_) return;
    auto ws = std::move(probe_);
    probe_.reset();
    // Clearing upgrading_ lets a later probe start again.
    upgrading_ = false;
    upgrade_timer_.cancel();
    ws_shutdown(ws);
}

void Session::ws_enqueue(const WsPtr& ws, const std::vector<Frame>& frames) { ws->send(frames); }

void Session::ws_shutdown(const WsPtr& ws) {
    // Clearing on_message stops further frames from reaching the session while the close handshake
    // runs.
    ws->on_message = nullptr;
    ws->close(1000);
}

// ---- packets, output and heartbeats ----------------------------------------------------------

void Session::on_packet(Packet p) {
    switch (p.type) {
        case PacketType::pong:
            // A pong restarts the heartbeat only while a ping is outstanding; an unsolicited pong
            // is ignored.
            if (awaiting_pong_) schedule_ping();
            return;
        case PacketType::message:
            if (on_message_) on_message_(p.data, p.binary);
            return;
        case PacketType::close:
            debug("client closed");
            return close_now("transport close", CloseKind::client);
        case PacketType::ping:
            // Heartbeats go from server to client in this protocol version.
            return close_now("transport error", CloseKind::error);
        // These types mean nothing here once the upgrade exchange is over, so they are ignored.
        case PacketType::open:
        case PacketType::upgrade:
        case PacketType::noop:
            return;
    }
}

void Session::send(std::vector<Frame> frames) {
    // Callable from any thread. Whether the session is closed is checked on the strand, when the
    // frames arrive.
    asio::post(strand_, [self = shared_from_this(), frames = std::move(frames)]() mutable {
        if (self->closed_) return;
        self->enqueue(frames);
    });
}

void Session::send_local(const std::vector<Frame>& frames) {
    // Must already run on the strand, as it touches state directly.
    if (!closed_) enqueue(frames);
}

// After queuing, backpressure is checked. With max_buffered 8 MiB and max_payload 200 MiB, 9 MiB
// queued starts the stall watch, and 209 MiB closes the session at once.
void Session::enqueue(const std::vector<Frame>& frames) {
    if (transport_ == Transport::websocket) {
        ws_enqueue(ws_, frames);
    } else {
        queued_bytes_ += bytes_of(frames);
        queue_.insert(queue_.end(), frames.begin(), frames.end());
        flush_poll();
    }
    const std::size_t queued = queued_output();
    if (queued <= options_.max_buffered) return;
    if (queued - options_.max_buffered <= options_.max_payload) return watch_stall();
    debug("output buffer full");
    drop_output();
}

// Closes the session without delivering what is queued for it.
void Session::drop_output() {
    // The queue is emptied first, so close_now's polling branch sends only a close packet. abort()
    // drops the WebSocket's pending output.
    queue_.clear();
    queued_bytes_ = 0;
    if (transport_ == Transport::websocket && ws_) ws_->abort();
    close_now("transport error", CloseKind::error);
}

std::size_t Session::queued_output() const {
    // For WebSocket this is the transport's unwritten bytes; for polling it is the raw frame sizes
    // in queue_.
    return transport_ == Transport::websocket ? (ws_ ? ws_->pending_bytes() : 0) : queued_bytes_;
}

std::uint64_t Session::output_progress() const {
    // Progress is bytes written for WebSocket, and polls answered for polling, so any flushed poll
    // counts.
    return transport_ == Transport::websocket ? (ws_ ? ws_->written_bytes() : 0) : polls_answered_;
}

// Closes the connection when its queue stays above max_buffered without any progress for
// stall_timeout: the client has stopped reading.
void Session::watch_stall() {
    // Only one stall timer runs at a time.
    if (stall_watched_ || closed_) return;
    stall_watched_ = true;
    stall_timer_.expires_after(options_.stall_timeout);
    // Progress and transport are recorded when the watch starts. If, at timeout, the queue is
    // still over the limit on the same transport with no progress, output is dropped. Otherwise
    // the watch is armed again while the queue stays over the limit, because counters from
    // different transports cannot be compared.
    stall_timer_.async_wait([self = shared_from_this(), progress = output_progress(),
                             transport = transport_](beast::error_code ec) {
        self->stall_watched_ = false;
        if (ec || self->closed_ || self->queued_output() <= self->options_.max_buffered) return;
        if (self->transport_ == transport && self->output_progress() == progress) {
            self->debug("output stalled");
            return self->drop_output();
        }
        self->watch_stall();
    });
}

void Session::flush_poll() {
    if (!pending_get_ || queue_.empty()) return;
    std::string body;
    std::size_t size = 0;
    // Contents plus one separator each; base64 items grow past this estimate.
    for (const auto& f : queue_) size += f.data->size() + 1;
    body.reserve(size);
    bool first = true;
    for (const auto& f : queue_) {
        if (!first) body += record_separator;
        first = false;
        // Binary frames travel in polling bodies as "b" plus base64.
        if (f.binary) {
            body += 'b';
            body += base64_encode(*f.data);
        } else {
            body += *f.data;
        }
    }
    queue_.clear();
    queued_bytes_ = 0;
    // Counts toward output_progress for the stall check.
    ++polls_answered_;
    respond_poll(std::move(body));
}

void Session::respond_poll(std::string body) {
    // Requires a held GET. The slot is emptied before replying, so a new GET can be held.
    auto respond = std::move(*pending_get_);
    pending_get_.reset();
    http::Response r;
    r.body = std::move(body);
    r.set_header("Content-Type", "text/plain; charset=UTF-8");
    r.set_header("Cache-Control", "no-store");
    respond(std::move(r));
}

// Each call restarts the wait: expires_after cancels the previous wait, whose handler then gets an
// error and does nothing.
void Session::schedule_ping() {
    awaiting_pong_ = false;
    ping_timer_.expires_after(options_.ping_interval);
    ping_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->on_ping_timer();
    });
}

// The first firing sends a ping and waits ping_timeout. If it fires again with no pong, the
// session closes: with defaults, a ping at 25 s and a close at 45 s.
void Session::on_ping_timer() {
    if (closed_) return;
    if (awaiting_pong_) {
        debug("ping timeout");
        return close_now("ping timeout", CloseKind::error);
    }
    awaiting_pong_ = true;
    enqueue({frame_of(PacketType::ping)});
    // enqueue() may have closed the session through drop_output, so the timer is not armed again.
    if (closed_) return;
    ping_timer_.expires_after(options_.ping_timeout);
    ping_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->on_ping_timer();
    });
}

void Session::close(std::string reason) {
    // The close is posted, so it runs on the strand after frames already sent.
    asio::post(strand_, [self = shared_from_this(), reason = std::move(reason)] { self->close_now(reason, CloseKind::graceful); });
}

void Session::close_now(const std::string& reason, CloseKind kind) {
    // Runs once; later closes do nothing.
    if (closed_) return;
    closed_ = true;
    debug(reason.c_str());
    ping_timer_.cancel();
    if (probe_) drop_probe();
    upgrade_timer_.cancel();
    stall_timer_.cancel();
    // The callback is taken out so it runs once, last, after the transport is dealt with. Clearing
    // on_message_ keeps later packets from the upper layer.
    auto on_close = std::move(on_close_);
    on_close_ = nullptr;
    on_message_ = nullptr;
    // WebSocket: close the socket and finalize now. Polling with a waiting GET: answer it with
    // close (noop if the client closed, as it already knows) and finalize. No GET and not
    // graceful: finalize silently. Graceful with no GET: queue close and linger.
    if (transport_ == Transport::websocket) {
        if (ws_) ws_shutdown(ws_);
        finalize();
    } else if (pending_get_) {
        queue_.push_back(frame_of(kind == CloseKind::client ? PacketType::noop : PacketType::close));
        flush_poll();
        finalize();
    } else if (kind != CloseKind::graceful) {
        finalize();
    } else {
        // The client learns of the close on its next poll; wait for it a little.
        queue_.push_back(frame_of(PacketType::close));
        lingering_ = true;
        // The ping timer is reused for the linger, since heartbeats have stopped; with defaults
        // the wait is 45 s.
        ping_timer_.expires_after(options_.ping_interval + options_.ping_timeout);
        ping_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->finalize();
        });
    }
    if (on_close) on_close(reason);
    on_open_ = nullptr;
}

// Used by server shutdown: the session is marked closed and finalized at once, with no callbacks
// and no table removal. Its references to the transports and timers are released without closing
// them.
void Session::abandon() {
    closed_ = finalized_ = true;
    on_open_ = nullptr;
    on_message_ = nullptr;
    on_close_ = nullptr;
    pending_get_.reset();
    queue_.clear();
    ws_.reset();
    probe_.reset();
    ping_timer_.cancel();
    upgrade_timer_.cancel();
    stall_timer_.cancel();
}

// Runs once. Taking the session out of the table makes later requests with its sid get
// unknown_sid; if the server is already gone, the weak lock fails and nothing happens.
void Session::finalize() {
    if (finalized_) return;
    finalized_ = true;
    lingering_ = false;
    ping_timer_.cancel();
    queue_.clear();
    if (auto table = table_.lock()) table->remove(id_);
}

}  // namespace zn::eio

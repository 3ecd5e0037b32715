/*
 * Runs a server WebSocket. It validates the upgrade request and builds the 101 answer. It reads by
 * waiting for readiness and then making non-blocking reads into a FrameReader. It writes by
 * gathering queued items into one async_write at a time. Output items live in out_ from head_ on,
 * and the handshake answer is queued first as a raw item so no frame can precede it. finish
 * reports the end to on_closed at most once. end_socket closes the socket, cancels the linger
 * timer and drops the slot.
 */
#include "eio/ws_transport.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>

namespace zn::eio {
namespace asio = boost::asio;
namespace bhttp = boost::beast::http;

namespace {
// These cap one gather-write at 256 items. Items stop being added once 4 MiB is reached, but the
// first item always goes in whatever its size.
constexpr std::size_t max_batch_items = 256;
constexpr std::size_t max_batch_bytes = 4u * 1024u * 1024u;

// Matches a token case-insensitively in a comma-separated header value, trimming spaces. For
// example, "keep-alive, Upgrade" contains "upgrade".
bool has_token(boost::beast::string_view list, boost::beast::string_view token) {
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t j = list.find(',', i);
        if (j == boost::beast::string_view::npos) j = list.size();
        auto item = list.substr(i, j - i);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (boost::beast::iequals(item, token)) return true;
        i = j + 1;
    }
    return false;
}
}  // namespace

std::optional<std::string> WsTransport::handshake_response(const Request& req) {
    // The upgrade needs a GET on HTTP/1.1 or later. Beast encodes the version as major*10+minor,
    // so 1.1 is 11.
    if (req.method() != bhttp::verb::get || req.version() < 11) return std::nullopt;
    if (!has_token(req[bhttp::field::connection], "upgrade") || !has_token(req[bhttp::field::upgrade], "websocket"))
        return std::nullopt;
    if (req[bhttp::field::sec_websocket_version] != "13") return std::nullopt;
    const auto key = req[bhttp::field::sec_websocket_key];
    if (key.size() != 24) return std::nullopt;  // base64 of 16 bytes
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " + ws::accept_key(std::string_view(key.data(), key.size())) +
           "\r\nServer: zephyrnest-server\r\n\r\n";
}

WsTransport::WsTransport(asio::ip::tcp::socket socket, std::size_t max_message)
    : socket_(std::move(socket)), reader_(max_message), linger_(socket_.get_executor()) {}

void WsTransport::start(std::string handshake_answer) {
    // Queued as a raw item ahead of everything else so the answer is written before any frame.
    // Reading starts at once.
    push(std::make_shared<const std::string>(std::move(handshake_answer)), raw);
    read();
}

void WsTransport::push(std::shared_ptr<const std::string> data, std::uint8_t opcode) {
    pending_bytes_ += data->size();
    out_.push_back(Item{std::move(data), opcode});
    // While a write is in flight, its completion picks up this item in the next batch.
    if (!in_flight_) write_batch();
}

void WsTransport::send(const std::vector<Frame>& frames) {
    // Frames are dropped silently once a close is queued or the socket has ended. Each item shares
    // the frame's payload pointer.
    if (closing_ || socket_ended_) return;
    for (const auto& f : frames) {
        pending_bytes_ += f.data->size();
        out_.push_back(Item{f.data, f.binary ? ws::binary : ws::text});
    }
    if (!in_flight_) write_batch();
}

void WsTransport::close(std::uint16_t code) {
    if (closing_ || socket_ended_) return;
    closing_ = true;
    // The close frame is queued behind pending output and is the last thing sent, since closing_
    // blocks later sends.
    push(std::make_shared<const std::string>(ws::close_payload(code)), ws::close);
    // A peer that never answers the close is dropped after a while.
    linger_.expires_after(std::chrono::seconds(5));
    linger_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        // Cancelling the timer in end_socket passes an error code, so only a real expiry ends the
        // socket here.
        if (!ec) self->end_socket();
    });
}

void WsTransport::abort() {
    // Cleared here as well, because finish returns early if it has already run.
    on_message = nullptr;
    finish(false);
    end_socket();
}

// Waits until the socket is readable, then reads what is there into a buffer shared by the
// thread: an idle connection holds no read buffer of its own.
void WsTransport::read() {
    socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) {
            // A failed wait is reported as the peer going away.
            self->finish(true);
            return self->end_socket();
        }
        self->on_readable();
    });
}

void WsTransport::on_readable() {
    // thread_local means one 64 KiB buffer per thread serves all its connections. This is enough
    // because feed appends a copy before the next read.
    thread_local std::array<char, 64 * 1024> scratch;
    boost::system::error_code ec;
    // In non-blocking mode read_some returns would_block when the socket is drained, instead of
    // stalling the thread.
    socket_.non_blocking(true, ec);
    std::size_t budget = 1024 * 1024;  // then let the other connections of the thread run
    while (budget > 0 && !socket_ended_) {
        const std::size_t n = socket_.read_some(asio::buffer(scratch), ec);
        // Nothing more to read now, so fall through and wait for readiness again.
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) {
            finish(true);
            return end_socket();
        }
        // Subtracting min(budget, n) keeps the unsigned budget from wrapping.
        budget -= std::min(budget, n);
        reader_.feed(std::string_view(scratch.data(), n));
        for (;;) {
            ws::Event e = reader_.next();
            if (e.kind == ws::Event::none) break;
            switch (e.kind) {
                case ws::Event::message:
                    // Once closed_ is set, on_closed has run, so later messages are dropped.
                    if (!closed_ && on_message) on_message(std::move(e.data), e.binary);
                    break;
                case ws::Event::ping:
                    if (!closing_) push(std::make_shared<const std::string>(std::move(e.data)), ws::pong);
                    break;
                case ws::Event::close:
                    // Echoes the peer's code, or 1000 when the close carried none (1005).
                    close(e.code == 1005 ? 1000 : e.code);
                    finish(true);
                    break;  // keep reading until the peer ends the connection
                case ws::Event::error:
                    close(e.code);
                    finish(false);
                    return;  // stop reading; the close frame goes out, then the socket ends
                default:
                    break;
            }
            // Stops if handling this event ended the socket.
            if (socket_ended_) return;
        }
    }
    // Re-arms the readiness wait after would_block or when the budget runs out.
    if (!socket_ended_) read();
}

void WsTransport::write_batch() {
    // Once the queue is drained it is reset. If a close frame went out, sending is half-closed
    // while reading goes on until the peer hangs up.
    if (head_ == out_.size()) {
        out_.clear();
        head_ = 0;
        if (closing_) {
            boost::system::error_code ec;
            socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        }
        return;
    }
    std::size_t count = 0, bytes = 0;
    // Example: for items of 3 MiB, 2 MiB and 1 KiB, the first two are taken. The total only passes
    // 4 MiB after the second, so the third waits for the next batch.
    while (head_ + count < out_.size() && count < max_batch_items && (count == 0 || bytes < max_batch_bytes))
        bytes += out_[head_ + count++].data->size();
    // One 10-byte header slot per item, and raw items use none. headers_ and buffers_ are members
    // so they stay valid for the whole async write.
    headers_.resize(count);
    buffers_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = out_[head_ + i];
        if (item.opcode != raw) {
            const std::size_t n = ws::write_header(headers_[i].data(), static_cast<ws::Opcode>(item.opcode), item.data->size());
            buffers_.emplace_back(headers_[i].data(), n);
        }
        buffers_.emplace_back(item.data->data(), item.data->size());
    }
    in_flight_ = count;
    asio::async_write(socket_, buffers_, [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
        self->written_bytes_ += n;
        for (std::size_t i = 0; i < self->in_flight_; ++i) {
            auto& item = self->out_[self->head_ + i];
            // min keeps pending_bytes_ from wrapping.
            self->pending_bytes_ -= std::min(self->pending_bytes_, item.data->size());
            // Each written payload is freed at once. Its empty slot is removed when the queue
            // drains.
            item.data.reset();
        }
        self->head_ += self->in_flight_;
        self->in_flight_ = 0;
        // A failed write drops all output and reports a local failure before the socket ends.
        if (ec) {
            self->out_.clear();
            self->head_ = 0;
            self->pending_bytes_ = 0;
            self->finish(false);
            return self->end_socket();
        }
        self->write_batch();
    });
}

void WsTransport::finish(bool peer_closed) {
    // Runs only once. The callback is moved out and both callbacks are cleared before the call, so
    // a re-entrant call finds nothing to invoke.
    if (closed_) return;
    closed_ = true;
    auto fn = std::move(on_closed);
    on_closed = nullptr;
    on_message = nullptr;
    if (fn) fn(peer_closed);
}

void WsTransport::end_socket() {
    if (socket_ended_) return;
    socket_ended_ = true;
    linger_.cancel();
    // Drops this transport's reference to the slot as soon as the socket ends.
    slot.reset();
    boost::system::error_code ec;
    socket_.close(ec);
    // If nothing was reported yet, the end is reported as a peer-side close.
    finish(true);
}

}  // namespace zn::eio

#pragma once
// A server WebSocket over a TCP socket, on one single-threaded executor. Writes are batched:
// whatever is queued while a write is in flight goes out in the next single gather-write, so a
// busy connection costs one system call per batch instead of one per message. Control frames
// (pong, close) go through the same queue, so frames never interleave.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eio/connection.hpp"
#include "eio/ws_frame.hpp"

namespace zn::eio {

class WsTransport : public std::enable_shared_from_this<WsTransport> {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // The "101 Switching Protocols" answer to a valid upgrade request, or nullopt.
    static std::optional<std::string> handshake_response(const Request& request);

    WsTransport(boost::asio::ip::tcp::socket socket, std::size_t max_message);

    // Called for each complete message, and once when the connection is over (`peer_closed`:
    // the client closed or went away; else a protocol error or a failed write).
    std::function<void(std::string data, bool binary)> on_message;
    std::function<void(bool peer_closed)> on_closed;
    // Released with the transport (the server's count of open connections).
    std::shared_ptr<void> slot;

    // Sends the handshake answer and starts reading.
    void start(std::string handshake_answer);
    void send(const std::vector<Frame>& frames);
    // Sends a close frame after what is queued, then ends the connection.
    void close(std::uint16_t code = 1000);
    // Ends the connection at once, dropping what is queued (a peer that stopped reading).
    void abort();
    // Bytes queued and not yet written.
    std::size_t pending_bytes() const { return pending_bytes_; }
    // Bytes written so far (grows while the peer reads).
    std::uint64_t written_bytes() const { return written_bytes_; }
    void set_max_message(std::size_t max_message) { reader_.set_max_message(max_message); }
    bool is_open() const { return !closed_; }

private:
    struct Item {
        std::shared_ptr<const std::string> data;
        std::uint8_t opcode;  // raw: bytes written as they are
    };
    static constexpr std::uint8_t raw = 0xFF;

    void push(std::shared_ptr<const std::string> data, std::uint8_t opcode);
    void read();
    void on_readable();
    void write_batch();
    void finish(bool peer_closed);
    void end_socket();

    boost::asio::ip::tcp::socket socket_;
    ws::FrameReader reader_;
    std::vector<Item> out_;
    std::size_t head_ = 0;
    std::size_t in_flight_ = 0;  // items of the write in flight: out_[head_, head_ + in_flight_)
    std::vector<std::array<std::uint8_t, 10>> headers_;
    std::vector<boost::asio::const_buffer> buffers_;
    std::size_t pending_bytes_ = 0;
    std::uint64_t written_bytes_ = 0;
    bool closing_ = false;  // close frame queued: nothing more is sent
    bool closed_ = false;   // on_closed was called
    bool socket_ended_ = false;
    boost::asio::steady_timer linger_;
};

}  // namespace zn::eio

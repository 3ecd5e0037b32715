#pragma once
// One Engine.IO session: its transports (long-polling, WebSocket, and the upgrade between them),
// heartbeats and output queue. Every state change runs on the connection's strand; the public
// methods are thread-safe and never block.
#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zn::eio {

// One outgoing Engine.IO packet, shared between the connections a broadcast reaches.
// Text frames hold the whole encoded packet ("4..."), binary frames the raw bytes.
struct Frame {
    std::shared_ptr<const std::string> data;
    bool binary = false;
};
Frame text_frame(std::string encoded);
Frame binary_frame(std::string bytes);

// What a connection keeps of its opening request (kept small: it lives as long as the connection).
struct HandshakeInfo {
    std::string remote_address;
    std::multimap<std::string, std::string> query;
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual const std::string& id() const = 0;
    virtual const HandshakeInfo& handshake() const = 0;
    // The executor every callback of this connection runs on (for timers of upper layers): a
    // single-threaded I/O context shared with the other connections of its shard.
    virtual boost::asio::any_io_executor executor() const = 0;
    virtual unsigned shard() const = 0;

    // Queues frames, in order, as consecutive packets. Dropped after close.
    virtual void send(std::vector<Frame> frames) = 0;
    void send(Frame frame) { send(std::vector<Frame>{std::move(frame)}); }
    // Same as send(), but only valid when already running on executor() (a broadcast posts one
    // handler per shard that hands the frames to each of its connections this way).
    virtual void send_local(const std::vector<Frame>& frames) = 0;
    // Sets the largest message accepted from the client from now on (at most the engine's
    // max_payload). Only on executor().
    virtual void set_max_payload(std::size_t bytes) = 0;
    // The largest message accepted right now (any thread).
    virtual std::size_t max_payload() const = 0;
    // Flushes what is queued, then closes.
    virtual void close(std::string reason) = 0;

    // Set these in the connection callback, before returning.
    virtual void on_message(std::function<void(std::string_view data, bool binary)> fn) = 0;
    virtual void on_close(std::function<void(const std::string& reason)> fn) = 0;
};

}  // namespace zn::eio

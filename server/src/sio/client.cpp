/*
 * Turns one Engine.IO connection into Socket.IO namespace sockets. Messages from the connection
 * are decoded into packets; a connect packet creates a SocketImpl for its namespace, and every
 * other packet goes, after the event rate check, to the socket already joined there. A timer
 * closes the connection if no namespace is joined within connect_timeout. Closing, whether
 * requested, caused by a protocol error or reported by the transport, hands each socket on_close
 * and empties the namespace map.
 */
#include <boost/json/object.hpp>

#include "eio/ids.hpp"
#include "sio/core.hpp"
#include "sio/frames.hpp"

namespace zn::sio {

Client::Client(std::shared_ptr<Core> core, std::shared_ptr<eio::Connection> conn)
    : core_(std::move(core)), conn_(std::move(conn)), limiter_(core_->options.event_limits),
      connect_timer_(conn_->executor()) {}

void Client::start() {
    auto self = shared_from_this();
    // These handlers hold the client strongly: the connection's callbacks keep it alive.
    conn_->on_message([self](std::string_view data, bool binary) { self->on_message(data, binary); });
    conn_->on_close([self](const std::string& reason) { self->on_close(reason); });
    connect_timer_.expires_after(core_->options.connect_timeout);
    // The timer holds only a weak pointer, so a pending timeout does not keep a finished client
    // alive.
    connect_timer_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
        if (ec) return;
        auto self = weak.lock();
        if (self && self->sockets_.empty() && !self->closed_) {
            self->core_->debug("no namespace joined in time: closing " + self->conn_->id());
            self->conn_->close("connect timeout");
        }
    });
}

void Client::on_message(std::string_view data, bool binary) {
    // When the result is neither an error nor a packet, nothing is dispatched yet.
    auto result = binary ? decoder_.add_binary(std::string(data)) : decoder_.add_text(data);
    if (auto* error = std::get_if<DecodeError>(&result)) {
        core_->debug("bad packet from " + conn_->id() + ": " + error->message);
        return fail("parse error");
    }
    if (auto* packet = std::get_if<Packet>(&result)) on_packet(std::move(*packet));
}

void Client::on_packet(Packet packet) {
    if (packet.type == PacketType::connect) return on_connect(packet);
    auto it = sockets_.find(packet.nsp);
    // A connect_error from the client, or any packet for a namespace it has not joined, is a
    // protocol error that closes the whole connection.
    if (it == sockets_.end() || packet.type == PacketType::connect_error) {
        core_->debug("packet for a namespace not joined: closing " + conn_->id());
        return fail("parse error");
    }
    if (packet.type == PacketType::event || packet.type == PacketType::binary_event) {
        const auto& name = packet.data->as_array().front();
        // Events whose first argument is not a string are rated under the name "#".
        const std::string_view event = name.is_string() ? std::string_view(name.get_string()) : std::string_view("#");
        switch (limiter_.check(event, EventLimiter::Clock::now())) {
            case EventLimiter::Verdict::pass:
                break;
            case EventLimiter::Verdict::drop:
                core_->debug("event over its rate limit dropped: " + std::string(event) + " from " + conn_->id());
                return;
            case EventLimiter::Verdict::close:
                core_->error("connection " + conn_->id() + " from " + conn_->handshake().remote_address +
                             " closed: too many events over their rate limit (last: " + std::string(event) + ")");
                return fail("rate limit");
        }
    }
    // Copying the pointer keeps the socket alive even if forget() erases its map entry.
    auto socket = it->second;  // the packet may end the socket
    socket->on_packet(std::move(packet));
}

void Client::on_connect(Packet& packet) {
    auto send_connect = [this](const std::string& nsp, const std::string& sid) {
        Packet ok;
        ok.type = PacketType::connect;
        ok.nsp = nsp;
        ok.data = boost::json::object{{"sid", sid}};
        write(to_frames(ok));
    };
    if (auto it = sockets_.find(packet.nsp); it != sockets_.end()) {
        return send_connect(packet.nsp, it->second->id());  // already joined: same answer again
    }
    auto nsp = core_->find_namespace(packet.nsp);
    if (!nsp) {
        Packet error;
        error.type = PacketType::connect_error;
        error.nsp = packet.nsp;
        error.data = boost::json::object{{"message", "Invalid namespace"}};
        return write(to_frames(error));
    }
    boost::json::value auth = packet.data ? std::move(*packet.data) : boost::json::object();
    auto socket = std::make_shared<SocketImpl>(eio::random_id(), nsp, weak_from_this(), std::move(auth),
                                               conn_->handshake().remote_address, conn_->executor(), conn_->shard());
    sockets_[packet.nsp] = socket;
    // The connect answer is written before nsp->add runs the connection callbacks, so anything
    // they emit reaches the client after its sid.
    connect_timer_.cancel();
    send_connect(packet.nsp, socket->id());
    nsp->add(socket);
}

void Client::forget(const std::string& nsp) { sockets_.erase(nsp); }

void Client::close_all(const std::string& reason) {
    // The map is moved out first because a socket's on_close may call forget(), which would
    // otherwise erase from the map being walked.
    auto sockets = std::move(sockets_);
    sockets_.clear();
    for (auto& [nsp, socket] : sockets) {
        Packet p;
        p.type = PacketType::disconnect;
        p.nsp = nsp;
        socket->send_frames(to_frames(p));
        socket->on_close(reason);
    }
    conn_->close(reason);
}

// Unlike close_all, this sends no disconnect packets: the connection is dropped after a protocol
// or rate-limit failure.
void Client::fail(const std::string& reason) {
    auto sockets = std::move(sockets_);
    sockets_.clear();
    for (auto& [nsp, socket] : sockets) socket->on_close(reason);
    conn_->close(reason);
}

void Client::on_close(const std::string& reason) {
    // The transport is already gone, so no close is sent; closed_ stops a still pending connect
    // timeout from acting.
    closed_ = true;
    connect_timer_.cancel();
    auto sockets = std::move(sockets_);
    sockets_.clear();
    for (auto& [nsp, socket] : sockets) socket->on_close(reason);
}

}  // namespace zn::sio

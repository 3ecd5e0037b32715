/*
 * Implements one socket of one namespace. It keeps its handlers, pending acknowledgements, user
 * binding and data fields under mutex_, and reaches the wire through a weak reference to its
 * Client. Client packets enter through on_packet and are routed to event dispatch, acknowledgement
 * matching or close. Outgoing events go through send_packet, which writes frames only while
 * connected_ is set. Acknowledgement ids count up from next_ack_, each pending one with a timer;
 * whichever of the reply, the timer or on_close takes the entry out of acks_ first runs its
 * callback, so it runs at most once.
 */
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>


#include "sio/core.hpp"
#include "sio/frames.hpp"

namespace zn::sio {
namespace asio = boost::asio;

SocketImpl::SocketImpl(std::string id, std::shared_ptr<NamespaceImpl> nsp, std::weak_ptr<Client> client,
                       boost::json::value auth, std::string remote, asio::any_io_executor executor, unsigned shard)
    : id_(std::move(id)), nsp_(std::move(nsp)), client_(std::move(client)), auth_(std::move(auth)),
      remote_(std::move(remote)), executor_(std::move(executor)), shard_(shard) {}

const std::string& SocketImpl::nsp() const { return nsp_->name(); }
Namespace& SocketImpl::nsp_ref() { return *nsp_; }

void SocketImpl::on(std::string event, EventHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[std::move(event)] = std::move(handler);
}

void SocketImpl::on_any(EventHandler handler) {
    std::lock_guard lock(mutex_);
    any_handler_ = std::move(handler);
}

void SocketImpl::on_disconnect(std::function<void(const SocketRef&, const std::string&)> fn) {
    std::lock_guard lock(mutex_);
    on_disconnect_.push_back(std::move(fn));
}

void SocketImpl::send_packet(const Packet& packet) { send_frames(to_frames(packet)); }

void SocketImpl::send_frames(const std::vector<eio::Frame>& frames) {
    // Frames for a disconnected socket, or for a Client already gone, are dropped silently.
    if (!connected_) return;
    if (auto client = client_.lock()) client->write(frames);
}

void SocketImpl::send_frames_local(const std::vector<eio::Frame>& frames) {
    if (!connected_) return;
    if (auto client = client_.lock()) client->write_local(frames);
}

void SocketImpl::emit(std::string_view event, Message message) {
    if (!connected_) return;
    send_packet(event_packet(nsp_->name(), event, std::move(message)));
}

void SocketImpl::emit_with_ack(std::string_view event, Message message,
                               std::function<void(std::optional<Message>)> on_reply,
                               std::chrono::milliseconds timeout) {
    if (!connected_) {
        // Even when disconnected, on_reply gets nullopt, posted to the executor so it never runs
        // inside this call.
        if (on_reply) asio::post(executor_, [on_reply] { on_reply(std::nullopt); });
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(executor_);
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        // The id is reserved and the callback stored before the packet goes out, so a reply that
        // arrives at once finds its entry.
        id = next_ack_++;
        acks_[id] = PendingAck{std::move(on_reply), timer};
    }
    timer->expires_after(timeout);
    // The timer holds only a weak reference, so a pending timeout does not keep the socket alive;
    // ec is set when the timer is cancelled, as dispatch_ack and on_close do.
    timer->async_wait([weak = std::weak_ptr<Socket>(shared_from_this()), id](boost::system::error_code ec) {
        if (ec) return;
        auto self = std::static_pointer_cast<SocketImpl>(weak.lock());
        if (!self) return;
        std::function<void(std::optional<Message>)> fn;
        {
            std::lock_guard lock(self->mutex_);
            auto it = self->acks_.find(id);
            // A missing entry means the reply or on_close got there first.
            if (it == self->acks_.end()) return;
            fn = std::move(it->second.fn);
            self->acks_.erase(it);
        }
        if (fn) fn(std::nullopt);
    });
    send_packet(event_packet(nsp_->name(), event, std::move(message), id));
}

void SocketImpl::join(const Room& room) {
    // join is ignored after close, so a closed socket is not added to a room again; leave has no
    // such check.
    if (connected_) nsp_->adapter().add(id_, room);
}

void SocketImpl::leave(const Room& room) { nsp_->adapter().remove(id_, room); }

std::set<Room> SocketImpl::rooms() const { return nsp_->adapter().rooms_of(id_); }

std::optional<UserId> SocketImpl::user_id() const {
    std::lock_guard lock(mutex_);
    return user_;
}

void SocketImpl::set_user(UserId user) {
    {
        std::lock_guard lock(mutex_);
        user_ = user;
    }
    // After close the adapter binding is skipped, but user_ is still recorded and the client still
    // told.
    if (connected_) nsp_->adapter().bind_user(id_, user);
    if (auto client = client_.lock())
        asio::dispatch(executor_, [client] { client->on_user_bound(); });
}

std::string SocketImpl::connection_type() const {
    std::lock_guard lock(mutex_);
    return connection_type_;
}

void SocketImpl::set_connection_type(std::string type) {
    std::lock_guard lock(mutex_);
    connection_type_ = std::move(type);
}

boost::json::value SocketImpl::data(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = data_.find(key);
    // A copy is returned, so the caller's value does not change when set_data later replaces the
    // field.
    return it == data_.end() ? boost::json::value() : it->value();
}

void SocketImpl::set_data(std::string_view key, boost::json::value value) {
    std::lock_guard lock(mutex_);
    data_[key] = std::move(value);
}

void SocketImpl::disconnect(bool close_transport) {
    asio::post(executor_, [self = std::static_pointer_cast<SocketImpl>(shared_from_this()), close_transport] {
        // The connected check inside the posted work makes repeated disconnect calls harmless.
        if (!self->connected_) return;
        if (close_transport) {
            // close_transport hands over to the Client's close_all instead of sending this
            // namespace's disconnect packet; with no Client left, the namespace-level path below
            // runs.
            if (auto client = self->client_.lock()) return client->close_all("server namespace disconnect");
        }
        Packet p;
        p.type = PacketType::disconnect;
        p.nsp = self->nsp_->name();
        // The disconnect packet is sent before on_close clears connected_, since send_frames drops
        // everything after that.
        self->send_packet(p);
        self->on_close("server namespace disconnect");
    });
}

void SocketImpl::on_packet(Packet packet) {
    switch (packet.type) {
        case PacketType::event:
        case PacketType::binary_event:
            return dispatch_event(packet);
        case PacketType::ack:
        case PacketType::binary_ack:
            return dispatch_ack(packet);
        case PacketType::disconnect:
            return on_close("client namespace disconnect");
        case PacketType::connect:
        case PacketType::connect_error:
            // connect and connect_error from an already connected socket are ignored.
            return;
    }
}

void SocketImpl::dispatch_event(Packet& packet) {
    // Expects data to be a non-empty array: front() and args.size() - 1 rely on it.
    auto& args = packet.data->as_array();
    // A non-string name is used in its JSON text form, so 5 becomes "5".
    std::string event = args.front().is_string() ? std::string(args.front().get_string())
                                                 : boost::json::serialize(args.front());
    Message message;
    message.args.reserve(args.size() - 1);
    // Arguments after the name are moved out of the packet: ["chat",{...},7] gives message.args
    // [{...},7].
    for (std::size_t i = 1; i < args.size(); ++i) message.args.push_back(std::move(args[i]));
    message.buffers = std::move(packet.attachments);

    Ack ack;
    if (packet.id) {
        // The ack holds a weak reference, so a handler keeping it does not keep the socket alive;
        // a reply after the socket is freed is dropped, and after close send_packet drops it.
        ack = Ack([weak = std::weak_ptr<Socket>(shared_from_this()), id = *packet.id](Message reply) {
            auto self = std::static_pointer_cast<SocketImpl>(weak.lock());
            if (!self) return;
            Packet p;
            p.type = PacketType::ack;
            p.nsp = self->nsp_->name();
            p.id = id;
            p.data = std::move(reply.args);
            p.attachments = std::move(reply.buffers);
            self->send_packet(p);
        });
    }
    // A refused event still has its ack answered, inside refuse, and no handler runs.
    if (packet.invalid_text) return refuse(event, message, ack, "El texto contiene caracteres no válidos", "INVALID_TEXT");
    EventHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(event);
        // The handler is copied out under the lock and called without it, so a handler may call
        // on() or other locking methods; with no named handler, the on_any handler is used.
        handler = it != handlers_.end() ? it->second : any_handler_;
    }
    if (!handler) return;
    const SocketRef self = shared_from_this();
    try {
        handler(self, message, ack);
    } catch (const std::exception& e) {
        nsp_->log_error("handler of \"" + event + "\" failed: " + e.what());
    }
}

void SocketImpl::refuse(const std::string& event, const Message& message, const Ack& ack, std::string_view text,
                        std::string_view code) {
    nsp_->log_debug("event \"" + event + "\" of " + id_ + " refused: " + std::string(code));
    // The ack receives [{success:false, message, code}].
    if (ack) ack(boost::json::array{boost::json::object{{"success", false}, {"message", text}, {"code", code}}});
    const std::string refusal = nsp_->refusal_event();
    if (refusal.empty()) return;
    boost::json::value temp_id = nullptr;
    // tempId wins over message_id: a first argument {"message_id":9} gives tempId 9, and a
    // non-object first argument gives null.
    if (!message.args.empty() && message.args.front().is_object()) {
        const auto& first = message.args.front().get_object();
        if (auto* t = first.if_contains("tempId")) temp_id = *t;
        else if (auto* m = first.if_contains("message_id")) temp_id = *m;
    }
    emit(refusal, boost::json::array{boost::json::object{
                      {"tempId", temp_id}, {"event", event}, {"message", text}, {"code", code}}});
}

void SocketImpl::dispatch_ack(Packet& packet) {
    if (!packet.id) return;
    std::function<void(std::optional<Message>)> fn;
    std::shared_ptr<asio::steady_timer> timer;
    {
        std::lock_guard lock(mutex_);
        auto it = acks_.find(*packet.id);
        if (it == acks_.end()) return;  // unknown or already timed out
        fn = std::move(it->second.fn);
        timer = std::move(it->second.timer);
        acks_.erase(it);
    }
    // Cancelling makes the timer's handler run with an error code and return before it touches
    // acks_.
    if (timer) timer->cancel();
    if (!fn) return;
    Message reply{std::move(packet.data->as_array()), std::move(packet.attachments)};
    try {
        fn(std::move(reply));
    } catch (const std::exception& e) {
        nsp_->log_error(std::string("acknowledgement handler failed: ") + e.what());
    }
}

void SocketImpl::on_close(const std::string& reason) {
    // exchange lets only the first caller through, so a client disconnect, a transport close and
    // disconnect() arriving together close the socket once.
    if (!connected_.exchange(false)) return;
    // The socket leaves the namespace and the Client forgets it before any callback runs.
    nsp_->remove(id_);
    if (auto client = client_.lock()) client->forget(nsp_->name());
    std::map<std::uint64_t, PendingAck> acks;
    std::vector<std::function<void(const SocketRef&, const std::string&)>> on_disconnect;
    {
        std::lock_guard lock(mutex_);
        // Everything is swapped out under the lock and called without it, so callbacks may call
        // back into this socket.
        acks.swap(acks_);
        on_disconnect.swap(on_disconnect_);
        handlers_.clear();  // handlers often hold the socket: break the cycle
        any_handler_ = nullptr;
    }
    // self keeps the socket alive until the callbacks return, even after handlers_ have dropped
    // their references.
    const SocketRef self = shared_from_this();
    for (auto& [id, pending] : acks) {
        if (pending.timer) pending.timer->cancel();
        if (pending.fn) pending.fn(std::nullopt);
    }
    for (auto& fn : on_disconnect) {
        try {
            fn(self, reason);
        } catch (const std::exception& e) {
            nsp_->log_error(std::string("disconnect handler failed: ") + e.what());
        }
    }
}

}  // namespace zn::sio

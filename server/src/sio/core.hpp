#pragma once
// Internal pieces of the Socket.IO server: the per-connection client, the socket and namespace
// implementations, and the state they share.
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "eio/server.hpp"
#include "sio/adapter.hpp"
#include "sio/event_limiter.hpp"
#include "sio/parser.hpp"
#include "sio/server.hpp"

namespace zn::sio {

class Client;
class NamespaceImpl;

struct Core : std::enable_shared_from_this<Core> {
    explicit Core(Options o) : options(std::move(o)) {}
    Options options;
    std::shared_ptr<eio::Server> engine;
    mutable std::mutex nsp_mutex;
    std::map<std::string, std::shared_ptr<NamespaceImpl>> namespaces;

    std::shared_ptr<NamespaceImpl> find_namespace(const std::string& name) const;
    std::vector<std::shared_ptr<NamespaceImpl>> all_namespaces() const;
    void debug(const std::string& line) const;
    void error(const std::string& line) const;
};

class SocketImpl final : public Socket {
public:
    SocketImpl(std::string id, std::shared_ptr<NamespaceImpl> nsp, std::weak_ptr<Client> client,
               boost::json::value auth, std::string remote, boost::asio::any_io_executor executor, unsigned shard);

    const std::string& id() const override { return id_; }
    const std::string& nsp() const override;
    const boost::json::value& auth() const override { return auth_; }
    const std::string& remote_address() const override { return remote_; }
    bool connected() const override { return connected_; }

    void on(std::string event, EventHandler handler) override;
    void on_any(EventHandler handler) override;
    void on_disconnect(std::function<void(const SocketRef&, const std::string&)> fn) override;

    void emit(std::string_view event, Message message) override;
    using Socket::emit;
    void emit_with_ack(std::string_view event, Message message, std::function<void(std::optional<Message>)> on_reply,
                       std::chrono::milliseconds timeout) override;

    void join(const Room& room) override;
    void leave(const Room& room) override;
    std::set<Room> rooms() const override;

    std::optional<UserId> user_id() const override;
    std::string connection_type() const override;
    void set_connection_type(std::string type) override;
    boost::json::value data(std::string_view key) const override;
    void set_data(std::string_view key, boost::json::value value) override;
    void set_user(UserId user);

    void disconnect(bool close_transport) override;
    Namespace& nsp_ref() override;

    // Called on the connection's strand by the client.
    void on_packet(Packet packet);
    void on_close(const std::string& reason);
    // Sends frames of an already encoded packet (broadcasts).
    void send_frames(const std::vector<eio::Frame>& frames);
    // The same, only on executor() (a broadcast's handler for this socket's shard).
    void send_frames_local(const std::vector<eio::Frame>& frames);
    const boost::asio::any_io_executor& executor() const { return executor_; }
    unsigned shard() const { return shard_; }

private:
    void dispatch_event(Packet& packet);
    void dispatch_ack(Packet& packet);
    void send_packet(const Packet& packet);
    void refuse(const std::string& event, const Message& message, const Ack& ack, std::string_view text,
                std::string_view code);

    struct PendingAck {
        std::function<void(std::optional<Message>)> fn;
        std::shared_ptr<boost::asio::steady_timer> timer;
    };

    const std::string id_;
    std::shared_ptr<NamespaceImpl> nsp_;
    std::weak_ptr<Client> client_;
    const boost::json::value auth_;
    const std::string remote_;
    boost::asio::any_io_executor executor_;
    unsigned shard_;
    std::atomic<bool> connected_{true};

    mutable std::mutex mutex_;  // guards everything below
    std::unordered_map<std::string, EventHandler> handlers_;
    EventHandler any_handler_;
    std::vector<std::function<void(const SocketRef&, const std::string&)>> on_disconnect_;
    std::map<std::uint64_t, PendingAck> acks_;
    std::uint64_t next_ack_ = 0;
    std::optional<UserId> user_;
    std::string connection_type_;
    boost::json::object data_;
};

class NamespaceImpl final : public Namespace, public std::enable_shared_from_this<NamespaceImpl> {
public:
    NamespaceImpl(std::string name, std::shared_ptr<Core> core);

    const std::string& name() const override { return name_; }
    void on_connection(std::function<void(const SocketRef&)> fn) override;
    std::size_t socket_count() const override;
    SocketRef socket(std::string_view id) const override;

    Adapter& adapter() { return *adapter_; }
    // Adds a new socket and runs the connection callbacks (on the connection's strand).
    void add(const std::shared_ptr<SocketImpl>& socket);
    void remove(const std::string& id);
    void broadcast(const BroadcastTarget& target, std::string_view event, Message message) override;
    // Hands encoded frames to this process's sockets that match the target.
    void deliver_local(const BroadcastTarget& target, std::shared_ptr<const std::vector<eio::Frame>> frames);
    std::vector<SocketRef> select(const BroadcastTarget& target) const override;
    std::vector<std::shared_ptr<SocketImpl>> user_sockets(UserId user) const;
    void log_error(const std::string& line) const;
    void log_debug(const std::string& line) const;
    std::string refusal_event() const;

private:
    const std::string name_;
    std::weak_ptr<Core> core_;
    std::unique_ptr<Adapter> adapter_;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SocketImpl>> sockets_;
    std::vector<std::function<void(const SocketRef&)>> on_connection_;
};

// The Socket.IO side of one Engine.IO connection: decodes packets, owns the namespace sockets.
class Client final : public std::enable_shared_from_this<Client> {
public:
    // A socket of this client was bound to a user: the connection may now send large messages.
    void on_user_bound() { conn_->set_max_payload(core_->options.max_payload); }
    Client(std::shared_ptr<Core> core, std::shared_ptr<eio::Connection> conn);
    void start();  // on the connection's strand, from the engine's connection callback
    void write(std::vector<eio::Frame> frames) { conn_->send(std::move(frames)); }
    void write_local(const std::vector<eio::Frame>& frames) { conn_->send_local(frames); }
    // Disconnects every socket of this client and closes the connection.
    void close_all(const std::string& reason);
    void forget(const std::string& nsp);  // a socket left its namespace
    boost::asio::any_io_executor executor() const { return conn_->executor(); }

private:
    void on_message(std::string_view data, bool binary);
    void on_packet(Packet packet);
    void on_connect(Packet& packet);
    void on_close(const std::string& reason);
    void fail(const std::string& reason);

    std::shared_ptr<Core> core_;
    std::shared_ptr<eio::Connection> conn_;
    Decoder decoder_;
    EventLimiter limiter_;
    std::map<std::string, std::shared_ptr<SocketImpl>> sockets_;  // by namespace; strand only
    boost::asio::steady_timer connect_timer_;
    bool closed_ = false;
};

}  // namespace zn::sio

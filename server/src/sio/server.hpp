#pragma once
// The Socket.IO server: namespaces, sockets, rooms and user-level delivery on top of the
// Engine.IO server, mounted on an HttpServer at options.path.
//
//   zn::sio::Server io(http_server, {.path = "/app/socket.io/"});
//   io.of("/").on_connection([&](const zn::sio::SocketRef& s) {
//       s->on("authenticate", [&](const zn::sio::SocketRef& s, zn::sio::Message& m, const zn::sio::Ack&) {
//           io.bind_user(s, user_id_from(m.args));
//       });
//   });
//   io.emit_to_user(42, "account_suspended", {boost::json::object{{"permanent", true}}});
//
// Every method is thread-safe and may be called from any thread (HTTP handlers, watchers).
// Broadcasts encode the packet once, take a snapshot of the receivers under the lock and send
// outside it.
#include <boost/json/array.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http/log_sink.hpp"
#include "sio/event_limiter.hpp"
#include "sio/message.hpp"
#include "sio/socket.hpp"

namespace zn::http {
class HttpServer;
}

namespace zn::sio {

struct Options {
    std::string path = "/socket.io/";
    std::chrono::milliseconds ping_interval{25000};
    std::chrono::milliseconds ping_timeout{20000};
    std::chrono::milliseconds upgrade_timeout{10000};
    std::chrono::milliseconds connect_timeout{45000};  // to join a namespace after the handshake
    std::size_t max_payload = 200u * 1024u * 1024u;      // maxHttpBufferSize: largest message accepted
    // Largest message of a connection none of whose sockets is bound to a user yet (bind_user
    // raises it to max_payload); 0: max_payload from the start.
    std::size_t unbound_max_payload = 0;
    // Output queued for a connection: see eio::Options (max_buffered, stall_timeout).
    std::size_t max_buffered = 8u * 1024u * 1024u;
    std::chrono::milliseconds stall_timeout{10000};
    // Rate limits of client events, per connection (see event_limiter.hpp).
    EventLimits event_limits;
    // An event refused by this layer (its text holds a lone surrogate) is answered with
    // {success:false, message, code} to its acknowledgement and this event to the socket:
    // {tempId (the first argument's tempId or message_id, else null), event, message, code}.
    std::string refusal_event = "message_rejected";
    bool allow_upgrades = true;
    http::LogSink log;                                  // error lines, and decision points when debugging
    // Makes the adapter (rooms and user delivery) of each namespace; in-memory when empty. An
    // adapter that spans server processes plugs in here.
    std::function<std::unique_ptr<Adapter>(const std::string& nsp)> adapter_factory;
};

// Selects receivers: rooms (union), minus excepted rooms, optionally users. Built by to()/except().
class BroadcastOperator {
public:
    BroadcastOperator to(const Room& room) &&;
    BroadcastOperator except(const Room& room) &&;
    BroadcastOperator to_user(UserId user) &&;
    void emit(std::string_view event, Message message) const;
    void emit(std::string_view event, boost::json::array args = {}) const {
        emit(event, Message{std::move(args), {}});
    }
    // Sockets that the emit would reach right now.
    std::vector<SocketRef> sockets() const;

private:
    friend class Namespace;
    explicit BroadcastOperator(Namespace& nsp) : nsp_(&nsp) {}
    Namespace* nsp_;
    BroadcastTarget target_;
};

class Namespace {
public:
    virtual ~Namespace() = default;
    virtual const std::string& name() const = 0;
    // Adds a callback for every socket that joins this namespace. Callbacks add up: all run, in
    // the order they were added, on the connection's strand, before any event of the socket.
    virtual void on_connection(std::function<void(const SocketRef&)> fn) = 0;

    BroadcastOperator to(const Room& room) { return BroadcastOperator(*this).to(room); }
    BroadcastOperator except(const Room& room) { return BroadcastOperator(*this).except(room); }
    // Every socket of this namespace.
    void emit(std::string_view event, boost::json::array args = {}) {
        BroadcastOperator(*this).emit(event, std::move(args));
    }

    virtual std::size_t socket_count() const = 0;
    virtual SocketRef socket(std::string_view id) const = 0;  // nullptr when absent

protected:
    friend class BroadcastOperator;
    virtual void broadcast(const BroadcastTarget& target, std::string_view event, Message message) = 0;
    virtual std::vector<SocketRef> select(const BroadcastTarget& target) const = 0;
};

class Server {
public:
    // Mounts the server on `http` at options.path.
    Server(http::HttpServer& http, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The namespace with this name, created on first use ("/" is the main one).
    Namespace& of(const std::string& name = "/");

    // Binds a socket to a user (replacing an earlier binding of that socket). The socket then
    // receives emit_to_user(user, ...) and counts in user_socket_count(user). Idempotent.
    void bind_user(const SocketRef& socket, UserId user);
    // Sends an event to every socket bound to the user, in every namespace.
    void emit_to_user(UserId user, std::string_view event, Message message);
    void emit_to_user(UserId user, std::string_view event, boost::json::array args = {}) {
        emit_to_user(user, event, Message{std::move(args), {}});
    }
    std::size_t user_socket_count(UserId user) const;
    std::vector<SocketRef> user_sockets(UserId user) const;

    // Shortcuts for the main namespace.
    BroadcastOperator to(const Room& room) { return of("/").to(room); }

    // Number of open Engine.IO connections.
    std::size_t connection_count() const;
    const Options& options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zn::sio

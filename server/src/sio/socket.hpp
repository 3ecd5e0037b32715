#pragma once
// One client connected to one namespace. Shared by the server and by handlers (SocketRef);
// every method is thread-safe. Event handlers of one socket run one at a time, in arrival order,
// on an I/O thread; handlers of different sockets may run at the same time.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sio/adapter.hpp"
#include "sio/message.hpp"

namespace zn::sio {

class Socket;
class Namespace;
using SocketRef = std::shared_ptr<Socket>;

// Handler of a client event: the socket, its arguments and the acknowledgement callback.
using EventHandler = std::function<void(const SocketRef&, Message&, const Ack&)>;

class Socket : public std::enable_shared_from_this<Socket> {
public:
    virtual ~Socket() = default;

    virtual const std::string& id() const = 0;           // socket id (per namespace)
    virtual const std::string& nsp() const = 0;          // namespace name, e.g. "/"
    virtual const boost::json::value& auth() const = 0;  // the handshake's auth payload (or {})
    virtual const std::string& remote_address() const = 0;
    virtual bool connected() const = 0;

    // Registers the handler of a client event (replaces an earlier one of the same name).
    virtual void on(std::string event, EventHandler handler) = 0;
    // Called for events that have no handler.
    virtual void on_any(EventHandler handler) = 0;
    // Called once when the socket is gone, with the reason ("client namespace disconnect",
    // "transport close", "ping timeout", "server namespace disconnect", ...).
    virtual void on_disconnect(std::function<void(const SocketRef&, const std::string& reason)> fn) = 0;

    // Sends an event to this client. Never blocks; dropped when the socket is gone.
    virtual void emit(std::string_view event, Message message) = 0;
    void emit(std::string_view event, boost::json::array args = {}) {
        emit(event, Message{std::move(args), {}});
    }
    // Sends an event and calls `on_reply` with the client's acknowledgement, or with nullopt when
    // none came within `timeout` or the socket went away.
    virtual void emit_with_ack(std::string_view event, Message message,
                               std::function<void(std::optional<Message>)> on_reply,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) = 0;

    virtual void join(const Room& room) = 0;
    virtual void leave(const Room& room) = 0;
    virtual std::set<Room> rooms() const = 0;  // always holds the socket's own id

    // Data slot: the user the socket is bound to (see Server::bind_user), the connection type
    // it declared, and free fields for features.
    virtual std::optional<UserId> user_id() const = 0;
    virtual std::string connection_type() const = 0;
    virtual void set_connection_type(std::string type) = 0;
    virtual boost::json::value data(std::string_view key) const = 0;  // null when absent
    virtual void set_data(std::string_view key, boost::json::value value) = 0;

    // Disconnects from this namespace; with close_transport the whole connection closes.
    virtual void disconnect(bool close_transport = false) = 0;

    virtual Namespace& nsp_ref() = 0;
};

}  // namespace zn::sio

/*
 * Implements the Socket.IO server facade over a shared Core. The constructor builds the Engine.IO
 * server from the options and hands each new connection to a Client, while of() creates namespaces
 * in Core's map under nsp_mutex. User-level calls loop over a snapshot of every namespace taken by
 * all_namespaces, so they hold nsp_mutex only while copying pointers. Broadcast operators collect
 * rooms, excepted rooms and users into a BroadcastTarget and pass it to their namespace on emit.
 */
#include "sio/server.hpp"

#include "http/server.hpp"
#include "sio/core.hpp"

namespace zn::sio {

// Returns a shared_ptr, so the namespace stays alive for the caller after the lock is released;
// nullptr for an unknown name.
std::shared_ptr<NamespaceImpl> Core::find_namespace(const std::string& name) const {
    std::lock_guard lock(nsp_mutex);
    auto it = namespaces.find(name);
    return it == namespaces.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<NamespaceImpl>> Core::all_namespaces() const {
    std::lock_guard lock(nsp_mutex);
    std::vector<std::shared_ptr<NamespaceImpl>> out;
    for (const auto& [name, nsp] : namespaces) out.push_back(nsp);
    return out;
}

void Core::debug(const std::string& line) const {
    // debugging() is checked first, so the prefixed line is not even built when debug output is
    // off.
    if (options.log.debugging()) options.log.write_debug("[socket.io] " + line);
}

void Core::error(const std::string& line) const {
    options.log.write_error("[socket.io] " + line);
}

// ---- broadcast operator ------------------------------------------------------------------------

BroadcastOperator BroadcastOperator::to(const Room& room) && {
    // Rvalue-qualified: each call moves the operator along, so a chain such as
    // of("/").to(a).except(b) builds one target; rooms are a set, so naming a room twice adds it
    // once.
    target_.rooms.insert(room);
    return std::move(*this);
}

BroadcastOperator BroadcastOperator::except(const Room& room) && {
    target_.except.insert(room);
    return std::move(*this);
}

BroadcastOperator BroadcastOperator::to_user(UserId user) && {
    target_.users.insert(user);
    return std::move(*this);
}

void BroadcastOperator::emit(std::string_view event, Message message) const {
    nsp_->broadcast(target_, event, std::move(message));
}

std::vector<SocketRef> BroadcastOperator::sockets() const { return nsp_->select(target_); }

// ---- server ------------------------------------------------------------------------------------

struct Server::Impl {
    std::shared_ptr<Core> core;
};

Server::Server(http::HttpServer& http, Options options) : impl_(std::make_unique<Impl>()) {
    // Normalizes the mount path to end in '/': "/app/socket.io" becomes "/app/socket.io/", and an
    // empty path becomes "/".
    if (options.path.empty() || options.path.back() != '/') options.path += '/';
    impl_->core = std::make_shared<Core>(options);
    auto& core = *impl_->core;
    eio::Options eo;
    eo.ping_interval = options.ping_interval;
    eo.ping_timeout = options.ping_timeout;
    eo.upgrade_timeout = options.upgrade_timeout;
    eo.max_payload = options.max_payload;
    eo.max_buffered = options.max_buffered;
    eo.stall_timeout = options.stall_timeout;
    eo.initial_max_payload = options.unbound_max_payload;
    eo.allow_upgrades = options.allow_upgrades;
    eo.log = options.log;
    core.engine = eio::Server::create(http.contexts(), eo);
    // The handler holds only a weak reference to Core, which owns the engine, so the engine does
    // not keep Core alive; once Core is gone, new connections are closed with a reason.
    core.engine->on_connection([weak = std::weak_ptr<Core>(impl_->core)](const std::shared_ptr<eio::Connection>& conn) {
        auto core = weak.lock();
        if (!core) return conn->close("server shutting down");
        std::make_shared<Client>(core, conn)->start();
    });
    http.mount_realtime(options.path, core.engine);
    // Request bodies on the realtime path are capped at max_payload.
    http.set_realtime_body_limit(options.path, options.max_payload);
    // Creates the main namespace up front, so it exists before any client connects.
    of("/");
}

Server::~Server() {
    // Closes every open connection before impl_ and its Core reference go away.
    if (impl_ && impl_->core->engine) impl_->core->engine->close_all();
}

Namespace& Server::of(const std::string& name) {
    auto& core = *impl_->core;
    // Normalizes the key: "" gives "/", "chat" gives "/chat", and "/chat" stays as is.
    const std::string key = name.empty() ? "/" : (name.front() == '/' ? name : "/" + name);
    std::lock_guard lock(core.nsp_mutex);
    auto& slot = core.namespaces[key];
    if (!slot) slot = std::make_shared<NamespaceImpl>(key, impl_->core);
    return *slot;
}

void Server::bind_user(const SocketRef& socket, UserId user) {
    // Only sockets made by this server (SocketImpl) can be bound; any other Socket is ignored.
    if (auto impl = std::dynamic_pointer_cast<SocketImpl>(socket)) impl->set_user(user);
}

void Server::emit_to_user(UserId user, std::string_view event, Message message) {
    const auto namespaces = impl_->core->all_namespaces();
    BroadcastTarget target;
    target.users.insert(user);
    for (std::size_t i = 0; i < namespaces.size(); ++i) {
        // Every namespace but the last gets a copy of the message, and the last gets the original
        // moved in; three namespaces mean two copies.
        Message copy = i + 1 < namespaces.size() ? message : std::move(message);
        namespaces[i]->broadcast(target, event, std::move(copy));
    }
}

std::size_t Server::user_socket_count(UserId user) const {
    std::size_t n = 0;
    // Counts through each namespace's adapter, so with the cluster adapter only this process's
    // sockets are counted.
    for (const auto& nsp : impl_->core->all_namespaces()) n += nsp->adapter().user_sockets(user).size();
    return n;
}

std::vector<SocketRef> Server::user_sockets(UserId user) const {
    std::vector<SocketRef> out;
    for (const auto& nsp : impl_->core->all_namespaces())
        for (auto& s : nsp->user_sockets(user)) out.push_back(std::move(s));
    return out;
}

std::size_t Server::connection_count() const { return impl_->core->engine->connection_count(); }

const Options& Server::options() const { return impl_->core->options; }

}  // namespace zn::sio

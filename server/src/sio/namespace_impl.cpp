/*
 * Runs one Socket.IO namespace in this process: it holds the namespace's sockets by id, a
 * membership adapter and the connection handlers. add and remove keep sockets_ and the adapter in
 * step. Broadcasts resolve receivers through the adapter and then look up local sockets under the
 * namespace's shared lock. core_ is held weakly, so logging does nothing and the refusal event is
 * empty once the core is gone.
 */
#include <boost/asio/post.hpp>

#include <map>

#include "sio/core.hpp"
#include "sio/frames.hpp"

namespace zn::sio {

NamespaceImpl::NamespaceImpl(std::string name, std::shared_ptr<Core> core)
    : name_(std::move(name)), core_(core),
      adapter_(core->options.adapter_factory ? core->options.adapter_factory(name_) : make_memory_adapter()) {
    // Frames that the adapter hands over for this process are copied into a shared vector and take
    // the same local path as broadcast.
    adapter_->set_local_delivery([this](const BroadcastTarget& target, const std::vector<eio::Frame>& frames) {
        deliver_local(target, std::make_shared<const std::vector<eio::Frame>>(frames));
    });
}

void NamespaceImpl::log_error(const std::string& line) const {
    if (auto core = core_.lock()) core->error(line);
}

void NamespaceImpl::log_debug(const std::string& line) const {
    if (auto core = core_.lock()) core->debug(line);
}

std::string NamespaceImpl::refusal_event() const {
    auto core = core_.lock();
    return core ? core->options.refusal_event : std::string();
}

void NamespaceImpl::on_connection(std::function<void(const SocketRef&)> fn) {
    std::unique_lock lock(mutex_);
    on_connection_.push_back(std::move(fn));
}

std::size_t NamespaceImpl::socket_count() const {
    std::shared_lock lock(mutex_);
    return sockets_.size();
}

SocketRef NamespaceImpl::socket(std::string_view id) const {
    std::shared_lock lock(mutex_);
    auto it = sockets_.find(std::string(id));
    return it == sockets_.end() ? nullptr : it->second;
}

void NamespaceImpl::add(const std::shared_ptr<SocketImpl>& socket) {
    // The callbacks are copied under the lock and run outside it, so a handler can register more
    // handlers or query this namespace without blocking on mutex_.
    std::vector<std::function<void(const SocketRef&)>> callbacks;
    {
        std::unique_lock lock(mutex_);
        sockets_[socket->id()] = socket;
        callbacks = on_connection_;
    }
    // Every socket joins a room named by its own id, so a target naming that id as a room reaches
    // just this socket.
    adapter_->add(socket->id(), socket->id());
    for (auto& fn : callbacks) {
        // Stops before the next handler once the socket is no longer connected; a throwing handler
        // is logged and the rest still run.
        if (!socket->connected()) break;
        try {
            fn(socket);
        } catch (const std::exception& e) {
            log_error("connection handler of " + name_ + " failed: " + e.what());
        }
    }
}

void NamespaceImpl::remove(const std::string& id) {
    // The adapter forgets the socket first, so selections made afterwards no longer return its id.
    adapter_->remove_all(id);
    std::unique_lock lock(mutex_);
    sockets_.erase(id);
}

std::vector<SocketRef> NamespaceImpl::select(const BroadcastTarget& target) const {
    const auto ids = adapter_->select(target);
    std::vector<SocketRef> out;
    out.reserve(ids.size());
    std::shared_lock lock(mutex_);
    // Ids the adapter returns that have no entry in sockets_, such as sockets removed in the
    // meantime, are skipped.
    for (const auto& id : ids)
        if (auto it = sockets_.find(id); it != sockets_.end()) out.push_back(it->second);
    return out;
}

std::vector<std::shared_ptr<SocketImpl>> NamespaceImpl::user_sockets(UserId user) const {
    const auto ids = adapter_->user_sockets(user);
    std::vector<std::shared_ptr<SocketImpl>> out;
    std::shared_lock lock(mutex_);
    for (const auto& id : ids)
        if (auto it = sockets_.find(id); it != sockets_.end()) out.push_back(it->second);
    return out;
}

// Encodes once, delivers to this process's sockets, then lets a cluster adapter pass the same
// frames on to the other processes.
void NamespaceImpl::broadcast(const BroadcastTarget& target, std::string_view event, Message message) {
    const auto frames =
        std::make_shared<const std::vector<eio::Frame>>(to_frames(event_packet(name_, event, std::move(message))));
    deliver_local(target, frames);
    adapter_->publish(target, *frames);
}

// Takes the receivers under the lock, then posts one handler per shard (I/O thread) that hands
// the frames to each of its receivers.
void NamespaceImpl::deliver_local(const BroadcastTarget& target, std::shared_ptr<const std::vector<eio::Frame>> frames) {
    const auto ids = adapter_->select(target);
    std::map<unsigned, std::vector<std::shared_ptr<SocketImpl>>> by_shard;
    {
        std::shared_lock lock(mutex_);
        for (const auto& id : ids)
            if (auto it = sockets_.find(id); it != sockets_.end()) by_shard[it->second->shard()].push_back(it->second);
    }
    // All sockets of one shard are posted through the executor of that shard's first socket. The
    // shared frames pointer keeps a single encoding alive for every post.
    for (auto& [shard, receivers] : by_shard) {
        const auto executor = receivers.front()->executor();
        boost::asio::post(executor, [frames, receivers = std::move(receivers)] {
            for (const auto& s : receivers) s->send_frames_local(*frames);
        });
    }
}

}  // namespace zn::sio

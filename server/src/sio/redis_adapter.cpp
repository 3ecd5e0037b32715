/*
 * Gives each namespace an adapter that keeps rooms and user bindings in a local in-memory adapter
 * and sends broadcasts through one shared RedisCluster. Each adapter registers itself under its
 * namespace name when built and removes itself when destroyed. The cluster's map of adapters,
 * guarded by mu_, is how a message arriving from Redis finds the adapter to hand it to. Outgoing
 * broadcasts carry this process's random id, so on_message can drop copies that come back to their
 * sender. Incoming deliveries run on the link's subscriber thread with mu_ held, the same lock
 * set_local_delivery takes, so a delivery callback is never replaced while it runs.
 */
#include "sio/redis_adapter.hpp"

#include <random>

#include "sio/cluster_message.hpp"

namespace zn::sio {
namespace {

// Builds a 16-character lowercase hex id, one std::random_device draw per character; it becomes
// process_id_, which on_message compares against to recognize this process's own messages.
std::string random_id() {
    std::random_device rd;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[hex(rd)];
    return id;
}

}  // namespace

// Rooms and users of this process's sockets (the in-memory adapter), plus the way out to and in
// from the other processes.
class RedisCluster::NamespaceAdapter final : public Adapter {
public:
    NamespaceAdapter(RedisCluster& cluster, std::string nsp)
        : cluster_(cluster), nsp_(std::move(nsp)), local_(make_memory_adapter()) {
        // Registering in the constructor makes the adapter reachable from on_message as soon as it
        // exists; a second adapter for the same name replaces the first in the map.
        cluster_.attach(nsp_, this);
    }
    // detach erases only if the map still points at this adapter, so destroying a replaced adapter
    // does not unregister its successor.
    ~NamespaceAdapter() override { cluster_.detach(nsp_, this); }

    // Room and user queries answer for this process's sockets only; nothing here asks the other
    // processes.
    void add(const SocketId& sid, const Room& room) override { local_->add(sid, room); }
    void remove(const SocketId& sid, const Room& room) override { local_->remove(sid, room); }
    void remove_all(const SocketId& sid) override { local_->remove_all(sid); }
    void bind_user(const SocketId& sid, UserId user) override { local_->bind_user(sid, user); }
    std::set<Room> rooms_of(const SocketId& sid) const override { return local_->rooms_of(sid); }
    std::size_t room_size(const Room& room) const override { return local_->room_size(room); }
    std::vector<SocketId> user_sockets(UserId user) const override { return local_->user_sockets(user); }
    std::vector<SocketId> select(const BroadcastTarget& target) const override { return local_->select(target); }

    void publish(const BroadcastTarget& target, const std::vector<eio::Frame>& frames) override {
        // Sends to the other processes only and does no local delivery itself; on_message drops
        // the copy that comes back here.
        cluster_.publish(nsp_, target, frames);
    }
    void set_local_delivery(LocalDelivery deliver) override {
        std::lock_guard lock(cluster_.mu_);
        deliver_ = std::move(deliver);
    }
    // Called with cluster_.mu_ held.
    void deliver(const BroadcastTarget& target, const std::vector<eio::Frame>& frames) {
        // Empty until set_local_delivery is called; messages arriving before that are dropped.
        if (deliver_) deliver_(target, frames);
    }

private:
    RedisCluster& cluster_;
    const std::string nsp_;
    std::unique_ptr<Adapter> local_;
    LocalDelivery deliver_;
};

// The link uses the channel "<prefix>#broadcast", and its message callback routes every payload
// into on_message on the subscriber thread.
RedisCluster::RedisCluster(RedisAddress address, Logs logs, std::string prefix)
    : process_id_(random_id()),
      link_(std::move(address), prefix + "#broadcast",
            RedisLink::Callbacks{[this](std::string_view payload) { on_message(payload); }, std::move(logs.warn),
                                 std::move(logs.info)}) {}

RedisCluster::~RedisCluster() { stop(); }

std::function<std::unique_ptr<Adapter>(const std::string&)> RedisCluster::adapter_factory() {
    return [this](const std::string& nsp) { return std::make_unique<NamespaceAdapter>(*this, nsp); };
}

void RedisCluster::start() { link_.start(); }
void RedisCluster::stop() { link_.stop(); }

void RedisCluster::attach(const std::string& nsp, NamespaceAdapter* adapter) {
    std::lock_guard lock(mu_);
    adapters_[nsp] = adapter;
}

void RedisCluster::detach(const std::string& nsp, NamespaceAdapter* adapter) {
    std::lock_guard lock(mu_);
    if (auto it = adapters_.find(nsp); it != adapters_.end() && it->second == adapter) adapters_.erase(it);
}

void RedisCluster::publish(const std::string& nsp, const BroadcastTarget& target, const std::vector<eio::Frame>& frames) {
    link_.publish(encode_cluster_message({process_id_, nsp, target, frames}));
}

void RedisCluster::on_message(std::string_view payload) {
    auto m = decode_cluster_message(payload);
    // Payloads that fail to decode are ignored as well.
    if (!m || m->from == process_id_) return;  // our own broadcast came back: delivered already
    std::lock_guard lock(mu_);
    // Messages for a namespace with no adapter in this process are dropped; mu_ stays held through
    // deliver, so detach (and with it the adapter's destructor) waits until the delivery finishes.
    if (auto it = adapters_.find(m->nsp); it != adapters_.end()) it->second->deliver(m->target, m->frames);
}

}  // namespace zn::sio

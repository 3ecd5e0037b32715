/*
 * Maps each socket to its user and turns a user's first socket into online, and the loss of their
 * last socket, after a grace period, into offline. Both changes go through the database holds, so
 * a user connected through another process stays online. A per-user generation counter lets a
 * reconnect cancel a scheduled offline. In a cluster, a periodic heartbeat refreshes this process
 * and takes offline the users of silent processes. Every change is announced to the user's
 * friends.
 */
#include "features/presence/tracker.hpp"

#include <boost/json.hpp>

#include <random>

#include "config/log.hpp"
#include "features/presence/connections.hpp"
#include "features/presence/status.hpp"
#include "features/social/follows.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"

namespace zn::features::presence {
namespace json = boost::json;

namespace {
// The key joins namespace and socket id, so the same id in two namespaces gives two keys.
std::string socket_key(const sio::Socket& socket) { return socket.nsp() + "#" + socket.id(); }

std::string random_process_id() {
    std::random_device rd;
    // Two random_device draws joined by "-" name this process in the database tables.
    return std::to_string(rd()) + "-" + std::to_string(rd());
}
}  // namespace

Tracker::Tracker(const Services& s, sio::Server& io, std::chrono::milliseconds grace)
    : s_(s), io_(io), grace_(grace), process_(random_process_id()),
      clustered_(!s.config.text("cluster.redis_url").empty()),
      process_timeout_(std::max<std::int64_t>(s.config.integer("cluster.process_timeout_ms"), 300)) {
    store::with_write(s_.db, [&](store::Connection& c) {
        // The tables are wiped at start only without a cluster; in a cluster, other processes'
        // holds are still live.
        if (!clustered_) {
            // One process: no connection survived its restart.
            forget_all_connections(c);
            reset_all_offline(c, store::now_ms());
        }
        process_alive(c, process_, store::now_ms());
    });
}

void Tracker::start_heartbeat() {
    if (!clustered_ || !s_.run_later) return;
    std::weak_ptr<Tracker> weak = weak_from_this();
    // A heartbeat runs every third of the timeout (every 10000 ms for 30000 ms), so a live process
    // refreshes seen_at about three times before others count it as silent. The weak pointer lets
    // the tracker go away between runs, and the next run is scheduled even after a failed one.
    s_.run_later(std::chrono::milliseconds(process_timeout_ / 3), [weak] {
        auto self = weak.lock();
        if (!self) return;
        try {
            self->heartbeat();
        } catch (const std::exception& e) {
            log::error(std::string("[Presencia] ❌ ") + e.what());
        }
        self->start_heartbeat();
    });
}

// Shows this process alive and takes offline the users whose only connections were on processes
// that died without stopping.
void Tracker::heartbeat() {
    const auto now = store::now_ms();
    const auto gone = store::with_write(s_.db, [&](store::Connection& c) {
        process_alive(c, process_, now);
        // Offline is written in the same transaction as the sweep; friends are told after it
        // commits.
        auto users = forget_silent_processes(c, process_, now - process_timeout_);
        for (const auto u : users) set_offline(c, u, now);
        return users;
    });
    for (const auto u : gone) {
        log::debug("realtime", "presence: user " + std::to_string(u) + " offline (their process is gone)");
        announce(u);
    }
}

void Tracker::socket_authenticated(const sio::SocketRef& socket, std::int64_t user_id) {
    const std::string key = socket_key(*socket);
    std::lock_guard lock(mutex_);
    const auto known = socket_user_.find(key);
    if (known != socket_user_.end() && known->second == user_id) return;  // "authenticate" again
    if (known != socket_user_.end()) {
        detach(key);  // the socket now speaks for another user
    } else {
        std::weak_ptr<Tracker> weak = weak_from_this();
        // The disconnect callback is registered only the first time a socket authenticates; a
        // later switch to another user reuses it.
        socket->on_disconnect([weak, key](const sio::SocketRef&, const std::string&) {
            if (auto self = weak.lock()) self->socket_closed(key);
        });
        if (!socket->connected()) return;  // closed meanwhile: its disconnect callbacks have run
    }
    socket_user_[key] = user_id;
    auto& state = users_[user_id];
    const bool was_connected = !state.sockets.empty();
    // No sockets together with a recorded disconnect means the user is in the grace period. The
    // database still shows them online, so go_online is skipped, and the new generation voids the
    // pending offline.
    const bool pending_offline = !was_connected && state.last_disconnect_ms != 0;
    state.sockets.insert(key);
    ++state.generation;  // cancels a pending offline
    if (!was_connected && !pending_offline) go_online(user_id);
}

void Tracker::socket_closed(const std::string& key) {
    std::lock_guard lock(mutex_);
    detach(key);
}

void Tracker::detach(const std::string& key) {
    const auto it = socket_user_.find(key);
    if (it == socket_user_.end()) return;
    const auto user_id = it->second;
    socket_user_.erase(it);
    auto& state = users_[user_id];
    state.sockets.erase(key);
    if (!state.sockets.empty()) return;
    state.last_disconnect_ms = store::now_ms();
    const auto generation = ++state.generation;
    // Without a scheduler, or with no grace period, the user goes offline at once and their state
    // is dropped.
    if (!s_.run_later || grace_.count() <= 0) {
        go_offline(user_id, state.last_disconnect_ms);
        users_.erase(user_id);
        return;
    }
    std::weak_ptr<Tracker> weak = weak_from_this();
    s_.run_later(grace_, [weak, user_id, generation] {
        if (auto self = weak.lock()) self->grace_over(user_id, generation);
    });
}

void Tracker::grace_over(std::int64_t user_id, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    const auto it = users_.find(user_id);
    // For example, a disconnect sets generation 5 and schedules grace_over(5); a reconnect raises
    // it to 6, so this call finds a mismatch and does nothing.
    if (it == users_.end() || it->second.generation != generation || !it->second.sockets.empty()) return;
    go_offline(user_id, it->second.last_disconnect_ms);
    users_.erase(it);
}

// This process now holds connections of the user; online unless another process had them already.
void Tracker::go_online(std::int64_t user_id) {
    const bool changed = store::with_write(s_.db, [&](store::Connection& c) {
        set_holds(c, process_, user_id, true);
        // Callers hold mutex_, so this write runs under the tracker's lock. The hold is added
        // before the check, and the row is left alone only when another process holds the user and
        // the row already says online.
        if (held_elsewhere(c, process_, user_id) &&
            !c.exec("SELECT 1 FROM user_presence WHERE user_id = $1 AND is_online = 1", user_id).empty())
            return false;
        set_online(c, user_id);
        return true;
    });
    if (!changed) return log::debug("realtime", "presence: user " + std::to_string(user_id) + " already online elsewhere");
    log::debug("realtime", "presence: user " + std::to_string(user_id) + " online");
    announce(user_id);
}

// This process holds no connection of the user any more; offline unless another process does.
void Tracker::go_offline(std::int64_t user_id, std::int64_t since_ms) {
    const bool changed = store::with_write(s_.db, [&](store::Connection& c) {
        set_holds(c, process_, user_id, false);
        // The hold is removed first, so only a hold of another process keeps the user online.
        if (held_elsewhere(c, process_, user_id)) return false;
        set_offline(c, user_id, since_ms);
        return true;
    });
    if (!changed)
        return log::debug("realtime", "presence: user " + std::to_string(user_id) + " still connected elsewhere");
    log::debug("realtime", "presence: user " + std::to_string(user_id) + " offline");
    announce(user_id);
}

void Tracker::announce(std::int64_t user_id) {
    json::object event;
    std::vector<std::int64_t> friends;
    store::with_read(s_.db, [&](store::Connection& c) {
        event = status_event(c, user_id);
        friends = social::friend_ids(c, user_id);
    });
    // The event is read once and sent to each friend, wrapped in a one-element array, after the
    // read transaction ends.
    for (const auto f : friends) io_.emit_to_user(f, "friend_status_update", json::array{event});
}

}  // namespace zn::features::presence

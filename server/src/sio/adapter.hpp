#pragma once
// Who is in which room, and which sockets belong to which user, for one namespace.
// Every socket is in its own room (its id). The in-memory adapter serves one process; a cluster
// adapter can implement the same interface and forward broadcasts to other processes.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eio/connection.hpp"

namespace zn::sio {

using SocketId = std::string;
using Room = std::string;
using UserId = std::int64_t;

// Receivers of a broadcast: sockets in any of `rooms` or bound to any of `users` (every socket
// of the namespace when both are empty), minus the sockets in any of `except`.
struct BroadcastTarget {
    std::set<Room> rooms;
    std::set<Room> except;
    std::set<UserId> users;
};

class Adapter {
public:
    virtual ~Adapter() = default;

    virtual void add(const SocketId& sid, const Room& room) = 0;
    virtual void remove(const SocketId& sid, const Room& room) = 0;
    // Forgets the socket: its rooms and its user binding.
    virtual void remove_all(const SocketId& sid) = 0;
    // Binds the socket to a user, replacing an earlier binding.
    virtual void bind_user(const SocketId& sid, UserId user) = 0;

    virtual std::set<Room> rooms_of(const SocketId& sid) const = 0;
    virtual std::size_t room_size(const Room& room) const = 0;
    virtual std::vector<SocketId> user_sockets(UserId user) const = 0;
    // A snapshot of the receivers, taken under the adapter's lock.
    virtual std::vector<SocketId> select(const BroadcastTarget& target) const = 0;

    // Cluster adapters (sio/redis_adapter.hpp): the namespace calls publish() after it delivered a
    // broadcast to its own sockets, with the frames it encoded, and the adapter hands them to the
    // other server processes; what they publish arrives through the function the namespace gave
    // to set_local_delivery().
    using LocalDelivery = std::function<void(const BroadcastTarget&, const std::vector<eio::Frame>&)>;
    virtual void publish(const BroadcastTarget&, const std::vector<eio::Frame>&) {}
    virtual void set_local_delivery(LocalDelivery) {}
};

// Thread-safe in-memory adapter.
std::unique_ptr<Adapter> make_memory_adapter();

}  // namespace zn::sio

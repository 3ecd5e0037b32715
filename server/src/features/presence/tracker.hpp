#pragma once
// Online and offline across all of a user's sockets. A user is online from the first authenticated
// socket on. When the last one closes the user is not taken offline at once: moving from one page to
// the next closes every socket of the old page before the new page connects, so the offline state
// waits for a grace period and is dropped when any socket comes back in time. Each real change is
// stored (presence/status.hpp) and sent to every friend's sockets as "friend_status_update".
// Several server processes share the count through the database (presence/connections.hpp): a user
// is online while any process holds one of their sockets.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "features/services.hpp"
#include "sio/socket.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features::presence {

class Tracker : public std::enable_shared_from_this<Tracker> {
public:
    // A single process marks everybody offline in the store (no socket survives its restart); a
    // process of a cluster leaves the others' users as they are.
    Tracker(const Services& s, sio::Server& io, std::chrono::milliseconds grace);

    // A socket was bound to `user_id` ("authenticate", repeats included).
    void socket_authenticated(const sio::SocketRef& socket, std::int64_t user_id);

    // Sends the user's stored status to every friend.
    void announce(std::int64_t user_id);

    // In a cluster: shows this process alive every third of cluster.process_timeout_ms, and takes
    // offline the users held only by processes silent for longer. Call once after construction.
    void start_heartbeat();

private:
    struct UserState {
        std::set<std::string> sockets;
        std::uint64_t generation = 0;  // moves on every change, so a stale grace timer does nothing
        std::int64_t last_disconnect_ms = 0;
    };

    void socket_closed(const std::string& key);
    void detach(const std::string& key);  // requires mutex_
    void grace_over(std::int64_t user_id, std::uint64_t generation);
    void go_online(std::int64_t user_id);   // requires mutex_
    void go_offline(std::int64_t user_id, std::int64_t since_ms);  // requires mutex_
    void heartbeat();

    const Services& s_;
    sio::Server& io_;
    std::chrono::milliseconds grace_;
    const std::string process_;  // this process in presence_connections
    const bool clustered_;
    const std::int64_t process_timeout_;
    std::mutex mutex_;  // held across each change, so friends get the changes of one user in order
    std::map<std::string, std::int64_t> socket_user_;
    std::map<std::int64_t, UserState> users_;
};

}  // namespace zn::features::presence

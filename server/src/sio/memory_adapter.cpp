/*
 * Keeps room, socket and user membership in process memory behind one shared_mutex: writers lock
 * it exclusively and lookups lock it shared. rooms_ and sids_ index the same memberships in both
 * directions, and users_ and user_of_ do the same for user bindings, so every write updates both
 * sides. select combines these indexes into a receiver list without duplicates.
 */
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "sio/adapter.hpp"

namespace zn::sio {
namespace {

class MemoryAdapter final : public Adapter {
public:
    void add(const SocketId& sid, const Room& room) override {
        std::unique_lock lock(mutex_);
        rooms_[room].insert(sid);
        sids_[sid].insert(room);
    }

    // The socket stays in sids_ even with no rooms left, so bind_user and a broadcast to everyone
    // still see it.
    void remove(const SocketId& sid, const Room& room) override {
        std::unique_lock lock(mutex_);
        erase_member(room, sid);
        if (auto it = sids_.find(sid); it != sids_.end()) it->second.erase(room);
    }

    void remove_all(const SocketId& sid) override {
        std::unique_lock lock(mutex_);
        if (auto it = sids_.find(sid); it != sids_.end()) {
            for (const auto& room : it->second) erase_member(room, sid);
            sids_.erase(it);
        }
        unbind(sid);
    }

    // Binds only sockets that add() has recorded; a socket rebound to another user is first
    // removed from its old user's set.
    void bind_user(const SocketId& sid, UserId user) override {
        std::unique_lock lock(mutex_);
        if (!sids_.count(sid)) return;  // already gone
        unbind(sid);
        user_of_[sid] = user;
        users_[user].insert(sid);
    }

    std::set<Room> rooms_of(const SocketId& sid) const override {
        std::shared_lock lock(mutex_);
        auto it = sids_.find(sid);
        return it == sids_.end() ? std::set<Room>{} : it->second;
    }

    std::size_t room_size(const Room& room) const override {
        std::shared_lock lock(mutex_);
        auto it = rooms_.find(room);
        return it == rooms_.end() ? 0 : it->second.size();
    }

    std::vector<SocketId> user_sockets(UserId user) const override {
        std::shared_lock lock(mutex_);
        auto it = users_.find(user);
        if (it == users_.end()) return {};
        return {it->second.begin(), it->second.end()};
    }

    std::vector<SocketId> select(const BroadcastTarget& t) const override {
        std::shared_lock lock(mutex_);
        // Members of any except room are left out, whether they were reached through a room, a
        // user or the everyone case.
        std::unordered_set<SocketId> excluded;
        for (const auto& room : t.except)
            if (auto it = rooms_.find(room); it != rooms_.end()) excluded.insert(it->second.begin(), it->second.end());
        std::vector<SocketId> out;
        std::unordered_set<SocketId> seen;
        // seen keeps a socket that is in several target rooms, or is also bound to a target user,
        // from being listed twice.
        auto take = [&](const SocketId& sid) {
            if (!excluded.count(sid) && seen.insert(sid).second) out.push_back(sid);
        };
        // With no rooms and no users, the target is every socket known to sids_.
        if (t.rooms.empty() && t.users.empty()) {
            out.reserve(sids_.size());
            for (const auto& [sid, rooms] : sids_) take(sid);
            return out;
        }
        for (const auto& room : t.rooms)
            if (auto it = rooms_.find(room); it != rooms_.end())
                for (const auto& sid : it->second) take(sid);
        for (UserId user : t.users)
            if (auto it = users_.find(user); it != users_.end())
                for (const auto& sid : it->second) take(sid);
        return out;
    }

private:
    // Empty rooms are erased, so rooms_ holds only rooms with members and room_size reports 0 for
    // the rest.
    void erase_member(const Room& room, const SocketId& sid) {
        auto it = rooms_.find(room);
        if (it == rooms_.end()) return;
        it->second.erase(sid);
        if (it->second.empty()) rooms_.erase(it);
    }

    void unbind(const SocketId& sid) {
        auto it = user_of_.find(sid);
        if (it == user_of_.end()) return;
        auto u = users_.find(it->second);
        if (u != users_.end()) {
            u->second.erase(sid);
            if (u->second.empty()) users_.erase(u);
        }
        user_of_.erase(it);
    }

    mutable std::shared_mutex mutex_;
    std::unordered_map<Room, std::unordered_set<SocketId>> rooms_;
    std::unordered_map<SocketId, std::set<Room>> sids_;
    std::unordered_map<UserId, std::unordered_set<SocketId>> users_;
    std::unordered_map<SocketId, UserId> user_of_;
};

}  // namespace

std::unique_ptr<Adapter> make_memory_adapter() { return std::make_unique<MemoryAdapter>(); }

}  // namespace zn::sio

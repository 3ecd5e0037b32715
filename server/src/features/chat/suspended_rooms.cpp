/*
 * Moves a user's sockets out of their conversation rooms when a suspension starts and back in when
 * it ends. set_aside saves every room the socket is in, except the room named by its own id, under
 * kKeptRooms in the socket's data, leaves those rooms and joins kSuspendedRoom. bring_back reads
 * that list back, rejoins each room where the user may still write, and leaves kSuspendedRoom.
 * Each returns at once when the socket is already in, or not in, kSuspendedRoom, so a repeated
 * suspension event changes nothing.
 */
#include "features/chat/suspended_rooms.hpp"

#include <boost/json.hpp>

#include "features/auth/routes.hpp"
#include "features/chat/store.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/moderation/suspension_watch.hpp"
#include "store/time.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {
constexpr std::string_view kKeptRooms = "roomsBeforeSuspension";

void set_aside(const sio::SocketRef& socket) {
    // A socket that is already set aside is only in kSuspendedRoom and its own room, so saving
    // again would overwrite the real list with that one room.
    if (socket->rooms().contains(kSuspendedRoom)) return;
    json::array kept;
    for (const auto& room : socket->rooms()) {
        if (room == socket->id()) continue;
        kept.emplace_back(room);
        socket->leave(room);
    }
    socket->set_data(kKeptRooms, std::move(kept));
    socket->join(kSuspendedRoom);
}

void bring_back(const Context& ctx, const sio::SocketRef& socket, std::int64_t user_id) {
    if (!socket->rooms().contains(kSuspendedRoom)) return;
    const auto kept = socket->data(kKeptRooms);
    socket->set_data(kKeptRooms, nullptr);
    if (kept.is_array())
        store::with_connection(ctx.s.db, [&](store::Connection& c) {
            for (const auto& name : kept.get_array()) {
                if (!name.is_string()) continue;
                const auto room = parse_room(name.get_string());
                // A room is rejoined only when the user may still write there, so a group they
                // left or were removed from during the suspension is not heard again.
                if (room && viewer_of(c, *room, user_id).can_write) socket->join(room->key);
            }
        });
    socket->leave(kSuspendedRoom);
}
}  // namespace

void install_suspended_rooms(const std::shared_ptr<Context>& ctx, FeatureContext& feature) {
    feature.hooks.get<moderation::SuspensionListeners>()->listeners.push_back([ctx](std::int64_t user_id, bool suspended) {
        for (const auto& socket : ctx->io.user_sockets(user_id)) {
            if (suspended) set_aside(socket);
            else bring_back(*ctx, socket, user_id);
        }
    });
    feature.hooks.get<auth::AuthenticatedHooks>()->hooks.push_back([ctx](const sio::SocketRef& socket, std::int64_t user_id) {
        // The listener above reaches only the sockets that are open when a suspension changes, so
        // a socket that authenticates during an active ban is set aside here.
        const bool suspended = store::with_connection(ctx->s.db, [&](store::Connection& c) {
            return moderation::active_ban(c, user_id, store::now_ms()).has_value();
        });
        if (suspended) set_aside(socket);
    });
}

}  // namespace zn::features::chat

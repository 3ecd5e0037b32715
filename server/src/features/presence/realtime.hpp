#pragma once
// Realtime presence: online state across sockets (see tracker.hpp) and "update_current_app"
// {package, name, icon} from the signed-in user's pages, which becomes the user's current and last
// played application, a line of their app history, and a "friend_status_update" to every friend.
// The icon friends get is always the catalogue's served file (or null), never the address or data
// URL the client sent: an unknown application that comes with a PNG data URL is registered first.
#include "features/auth/routes.hpp"
#include "features/services.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features::presence {

// Installs the handlers; returns the hook that "authenticate" must call.
auth::AuthenticatedHook install_realtime(const Services& s, sio::Server& io);

}  // namespace zn::features::presence

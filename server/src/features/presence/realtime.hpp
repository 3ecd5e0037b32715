#pragma once
// Realtime presence: online state across sockets (see tracker.hpp) and "update_current_app"
// {package, name, icon} from the signed-in user's pages, which becomes the user's current and last
// played application, a line of their app history, and a "friend_status_update" to every friend.
// The icon friends get is always the catalogue's served file (or null), never the address or data
// URL the client sent: an unknown application that comes with a PNG data URL is registered first.
// A report without a session or of another shape is refused like every realtime request
// (realtime_handler.hpp).
#include "features/feature.hpp"

namespace zn::features::presence {

// Installs the handlers and the tracker's hook on "authenticate".
void install(FeatureContext& ctx);

}  // namespace zn::features::presence

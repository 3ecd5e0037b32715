#pragma once
// The notification panel's routes (signed in):
//   GET    /app/api/notifications                -> {notifications: [record...]} newest first
//   POST   /app/api/notifications/mark-read      -> every notification of the caller read
//   POST   /app/api/notifications/read-specific  {notificationId} or {senderId, type:"new_message"}
//   DELETE /app/api/notifications/:notificationId
// Only the caller's own notifications are ever read or changed; another user's id answers 404.
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::notifications {

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::notifications

#pragma once
// The notification panel's routes (signed in):
//   GET    /app/api/notifications                -> {notifications: [record...]} newest first
//   POST   /app/api/notifications/mark-read      -> every notification of the caller read
//   POST   /app/api/notifications/read-specific  {notificationId} or {senderId, type:"new_message"}
//   DELETE /app/api/notifications/:notificationId
// Only the caller's own notifications are ever read or changed; another user's id answers 404.
#include <vector>

#include "features/feature.hpp"

namespace zn::features::notifications {

void install(FeatureContext& ctx);

}  // namespace zn::features::notifications

#pragma once
// A suspended user hears nothing of their conversations: when the suspension starts, each of their
// sockets leaves its conversation rooms (kept in the socket's data) and joins kSuspendedRoom, which
// every chat delivery excepts (Context::deliver); a socket that authenticates while the account is
// suspended joins it at once. When the suspension ends, the sockets leave it and join again the
// rooms they had, where the user still belongs.
#include <memory>

#include "features/chat/context.hpp"
#include "features/feature.hpp"

namespace zn::features::chat {

// No client can join it: "join_room" accepts conversation names only.
inline constexpr const char* kSuspendedRoom = "\x01suspended";

void install_suspended_rooms(const std::shared_ptr<Context>& ctx, FeatureContext& feature);

}  // namespace zn::features::chat

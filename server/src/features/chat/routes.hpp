#pragma once
// REST routes of conversations (history, deletion, clearing, reactions, teleport context, the
// conversation list and search) and the members-only temporary media copies.
#include <memory>
#include <vector>

#include "features/chat/context.hpp"
#include "http/router.hpp"

namespace zn::features::chat {

void install_routes(const std::shared_ptr<Context>& ctx, http::Router& router,
                    const std::vector<http::Middleware>& guards);

// Everything of the chat feature: routes and realtime handlers.
void install(const Services& s, http::Router& router, sio::Server& io, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::chat

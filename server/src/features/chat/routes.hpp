#pragma once
// REST routes of conversations (history, deletion, clearing, reactions, teleport context, the
// conversation list and search) and the members-only temporary media copies.
#include <memory>
#include <vector>

#include "features/chat/context.hpp"
#include "features/feature.hpp"
#include "features/groups/conversation.hpp"
#include "http/router.hpp"

namespace zn::features::chat {

void install_routes(const std::shared_ptr<Context>& ctx, RouteTable& router,
                    const std::vector<http::Middleware>& guards);

// Everything of the chat feature: routes, realtime handlers and the groups' conversation hook.
void install(FeatureContext& ctx);

// Fills the interface the group routes use to reach a group's conversation.
void provide_group_conversation(groups::GroupConversation& conversation);

}  // namespace zn::features::chat

#pragma once
// Social routes (signed in; the actor is always the token's user):
//   POST /app/api/user/follow/:userId   -> {action: "followed" | "unfollowed", is_friend}
//        A follow notifies the followed user ("new_follower") and counts the "follow_user" mission.
// (The friends list and public profiles are the profiles feature's.)
#include "features/feature.hpp"

namespace zn::features::social {

void install(FeatureContext& ctx);

}  // namespace zn::features::social

#pragma once
// Routes of what one user sees of another (behind the signed-in guards):
//   GET /app/api/user/friends             the caller's friends with their presence
//   GET /app/api/user/profile/:userId     a user's public profile as the caller sees it
#include "features/feature.hpp"

namespace zn::features::profiles {

void install(FeatureContext& ctx);

}  // namespace zn::features::profiles

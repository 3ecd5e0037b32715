#pragma once
// GET /app/api/user/me: the signed-in user's record in `data` (behind the suspension gate).
#include <vector>

#include "features/feature.hpp"

namespace zn::features::users {

void install(FeatureContext& ctx);

}  // namespace zn::features::users

#pragma once
// The badge dialog's routes (signed in):
//   GET  /app/api/badges/unseen     -> {badges: [{id, name, description, image_url}]}
//   POST /app/api/badges/mark-seen  -> every badge of the caller seen
#include <vector>

#include "features/feature.hpp"

namespace zn::features::badges {

void install(FeatureContext& ctx);

}  // namespace zn::features::badges

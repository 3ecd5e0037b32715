#pragma once
// Routes of the daily missions (signed in):
//   POST /app/api/auth/check-in       -> {firstToday} (idempotent per UTC day; counts "daily_login")
//   GET  /app/api/user/missions       -> {username, stats, missions}
//   GET  /app/api/user/time-to-reset  -> {msToReset} (until the next UTC midnight)
#include <vector>

#include "features/feature.hpp"

namespace zn::features::missions {

void install(FeatureContext& ctx);

}  // namespace zn::features::missions

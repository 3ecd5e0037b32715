#pragma once
// The ban screen's routes. They answer for a suspended account (they sit behind require_auth only,
// never behind the suspension gate):
//   GET  /app/api/moderation/my-restriction  {isBanned, isPermanent, reason, until}
//   GET  /app/api/moderation/appeals/mine    {appeal: {status, decision, resolution_comment, ...} | null}
//                                            (the appeal of the suspension in force)
//   POST /app/api/moderation/appeals         {comment} -> {message, appealId}
// and the watch that tells later features when a suspension starts or ends (suspension_watch.hpp).
#include "features/feature.hpp"

namespace zn::features::moderation {

void install(FeatureContext& ctx);

}  // namespace zn::features::moderation

#pragma once
// The ban screen's routes. They answer for a suspended account (they sit behind require_auth only,
// never behind the suspension gate):
//   GET  /app/api/moderation/my-restriction  {isBanned, isPermanent, reason, until}
//   GET  /app/api/moderation/appeals/mine    {appeal: {status, decision, resolution_comment, ...} | null}
//   POST /app/api/moderation/appeals         {comment} -> {message, appealId}
#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::moderation {

void install_routes(const Services& s, http::Router& router);

}  // namespace zn::features::moderation

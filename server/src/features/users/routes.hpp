#pragma once
// GET /app/api/user/me: the signed-in user's record in `data` (behind the suspension gate).
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::users {

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::users

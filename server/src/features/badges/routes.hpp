#pragma once
// The badge dialog's routes (signed in):
//   GET  /app/api/badges/unseen     -> {badges: [{id, name, description, image_url}]}
//   POST /app/api/badges/mark-seen  -> every badge of the caller seen
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::badges {

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::badges

#pragma once
// What the signed-in guards leave in a request, for every feature's routes.
#include <cstdint>

#include "features/services.hpp"
#include "http/request.hpp"

namespace zn::features {

// The signed-in user's id, as the auth feature's require_auth guard left it (req.context
// "userId"); 401 NO_TOKEN on a route without that guard.
std::int64_t user_id_of(const http::Request& req);

// The database's change generation (store::Database::change_generation), read once per request and
// kept in req.context, for caches of rows read on every request.
std::uint64_t request_generation(const Services& s, http::Request& req);

}  // namespace zn::features

#pragma once
// The suspension gate: placed after auth::require_auth on every route a suspended account may not
// use. A suspended account gets 403 with code "BANNED", `permanent`, `reason` and `bannedUntil`.
#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::moderation {

http::Middleware suspension_gate(const Services& s);

}  // namespace zn::features::moderation

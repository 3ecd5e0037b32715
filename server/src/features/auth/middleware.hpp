#pragma once
// Request guards of the REST routes.
//   require_auth: a valid "Authorization: Bearer <token>" of an existing user, issued after the
//                 account's last password change ("SESSION_ENDED" otherwise), else 401. Leaves
//                 req.context["userId"] (number, read by features::user_id_of) and
//                 req.context["role"] (the current role).
//   rate_limit:   at most rule.max requests per client address, and per e-mail of the JSON body,
//                 within the window; else 429 with a `message` and Retry-After.
#include <cstdint>
#include <optional>
#include <string>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::auth {

http::Middleware require_auth(const Services& s);

// What a session token is checked against: the account's current role and session generation
// (moved on by every password change). nullopt when the account is gone.
struct SessionAccount {
    std::string role;
    std::int64_t session_generation = 0;
};
std::optional<SessionAccount> session_account(store::Connection& c, std::int64_t user_id);
inline constexpr const char* kSessionEnded = "Tu sesión terminó porque la contraseña cambió. Inicia sesión de nuevo.";

struct LimitRule {
    std::string action;           // e.g. "login"
    zn::auth::RateRule per_email;    // max 0 = not counted per e-mail
    zn::auth::RateRule per_address;  // max 0 = not counted per address
};
http::Middleware rate_limit(const Services& s, LimitRule rule);

// Reads a rate rule "rate_limit.<name>_max" / "<name>_window_seconds" from the settings.
zn::auth::RateRule rate_rule(const config::Config& c, const std::string& name);

}  // namespace zn::features::auth

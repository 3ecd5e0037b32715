#pragma once
// Routes of sign-in and registration (all JSON bodies):
//   POST /app/api/auth/login               {email, password}         -> {token, userId}
//   POST /app/api/auth/send-verification   {email}                   -> {message}
//   POST /app/api/auth/register            {email, password, code, username, acceptedTermsAt} -> {token, userId}
//   POST /app/api/auth/forgot-password     {email}                   -> {message} (same with or without account)
//   POST /app/api/auth/reset-password      {email, code, newPassword} -> {message}; ends every older
//                                          session of the account (its tokens answer 401 "SESSION_ENDED")
//   POST /app/api/auth/google              -> 400 "NOT_CONFIGURED"
// and the realtime "authenticate" event (token[, connection type]).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "features/feature.hpp"
#include "sio/socket.hpp"

namespace zn::features::auth {

// Called on the socket's strand each time "authenticate" binds a socket to its user (repeats included).
using AuthenticatedHook = std::function<void(const sio::SocketRef& socket, std::int64_t user_id)>;
// The hooks "authenticate" calls, in order; later features add theirs through FeatureContext::hooks.
struct AuthenticatedHooks {
    std::vector<AuthenticatedHook> hooks;
};

void install(FeatureContext& ctx);

void install_routes(const Services& s, RouteTable& router, sio::Server& io);
void install_realtime(const Services& s, sio::Server& io, RealtimeHandlers& realtime,
                      std::shared_ptr<const AuthenticatedHooks> on_authenticated);

}  // namespace zn::features::auth

#pragma once
// Routes of sign-in and registration (all JSON bodies):
//   POST /app/api/auth/login               {email, password}         -> {token, userId}
//   POST /app/api/auth/send-verification   {email}                   -> {message}
//   POST /app/api/auth/register            {email, password, code, username, acceptedTermsAt} -> {token, userId}
//   POST /app/api/auth/forgot-password     {email}                   -> {message} (same with or without account)
//   POST /app/api/auth/reset-password      {email, code, newPassword} -> {message}
//   POST /app/api/auth/google              -> 400 "NOT_CONFIGURED"
// and the realtime "authenticate" event (token[, connection type]).
#include <cstdint>
#include <functional>
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"
#include "sio/socket.hpp"

namespace zn::sio {
class Server;
}

namespace zn::features::auth {

// Called on the socket's strand each time "authenticate" binds a socket to its user (repeats included).
using AuthenticatedHook = std::function<void(const sio::SocketRef& socket, std::int64_t user_id)>;

void install_routes(const Services& s, http::Router& router);
void install_realtime(const Services& s, sio::Server& io, std::vector<AuthenticatedHook> on_authenticated = {});

}  // namespace zn::features::auth

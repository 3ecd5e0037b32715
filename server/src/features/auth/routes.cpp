/*
 * Registers the sign-in and registration HTTP routes and connects them to the account functions.
 * Each POST parses its JSON body and passes the fields to login, send_verification,
 * register_account, forgot_password or reset_password. It wraps the result with json_ok. Every
 * route except /google has rate_limit in front of it, with limits taken from the rate_limit
 * settings. install wires up both these routes and the realtime "authenticate" event from one
 * FeatureContext.
 */
#include "features/auth/routes.hpp"

#include <boost/json.hpp>

#include "features/auth/accounts.hpp"
#include "features/auth/middleware.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"
#include "sio/server.hpp"

namespace zn::features::auth {
namespace json = boost::json;

void install_routes(const Services& s, RouteTable& router, sio::Server& io) {
    const auto& cfg = s.config;
    // Each rule pairs an e-mail limit with an address limit, and both use the same window setting.
    const LimitRule login_limit{"login", rate_rule(cfg, "login_max"), rate_rule(cfg, "login_max_per_address")};
    const LimitRule code_limit{"code", rate_rule(cfg, "code_max"), rate_rule(cfg, "code_max_per_address")};
    // Registration gets only a per-address rule; its e-mail rule is left default-constructed.
    const LimitRule register_limit{"register", {}, rate_rule(cfg, "register_max_per_address")};
    // Puts rate_limit in front of a handler; s is captured by reference, so Services must outlive
    // the router.
    const auto limited = [&s](const LimitRule& rule, http::Handler h) {
        return http::chain({rate_limit(s, rule)}, std::move(h));
    };
    // Routes that hash or check a password run off the I/O threads.
    constexpr http::RouteOptions hashes{.blocking = true};

    // login and reset-password share the "login" action, and send-verification and forgot-password
    // share "code", so those routes count against the same limiter keys.
    router.add("POST", "/app/api/auth/login", limited(login_limit, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   return http::json_ok(login(s, http::body_text(body, "email"), http::body_text(body, "password")));
               }),
               hashes);

    router.add("POST", "/app/api/auth/send-verification", limited(code_limit, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   return http::json_ok(send_verification(s, http::body_text(body, "email")));
               }));

    router.add("POST", "/app/api/auth/register", limited(register_limit, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   // Every field is read as text and passed on as is; checking the fields is left
                   // to register_account.
                   Registration r;
                   r.email = http::body_text(body, "email");
                   r.password = http::body_text(body, "password");
                   r.code = http::body_text(body, "code");
                   r.username = http::body_text(body, "username");
                   r.accepted_terms_at = http::body_text(body, "acceptedTermsAt");
                   return http::json_ok(register_account(s, r));
               }),
               hashes);

    router.add("POST", "/app/api/auth/forgot-password", limited(code_limit, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   return http::json_ok(forgot_password(s, http::body_text(body, "email")));
               }));

    // The new password ends every older session: tokens (require_auth, "authenticate") and the
    // sockets they opened.
    router.add("POST", "/app/api/auth/reset-password", limited(login_limit, [&s, &io](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   // Filled in by reset_password; if it throws, the sockets below are not touched
                   // and the error becomes the answer.
                   std::int64_t user_id = 0;
                   auto answer = reset_password(s, http::body_text(body, "email"), http::body_text(body, "code"),
                                                http::body_text(body, "newPassword"), &user_id);
                   // Open sockets are closed only after the reset succeeded, so realtime sessions
                   // end along with the tokens; a reconnecting client that sends an old token to
                   // "authenticate" gets SESSION_ENDED.
                   for (const auto& socket : io.user_sockets(user_id)) socket->disconnect(true);
                   return http::json_ok(std::move(answer));
               }),
               hashes);

    // Answers 400 at once, with no rate limit and without reading the body.
    router.add("POST", "/app/api/auth/google", [](http::Request&) -> http::Response {
        throw http::Error(400, "El inicio de sesión con Google no está configurado en este servidor.",
                          "NOT_CONFIGURED");
    });
}

// The realtime event receives the shared AuthenticatedHooks from ctx.hooks, to which other
// features add their own hooks.
void install(FeatureContext& ctx) {
    install_routes(ctx.services, ctx.router, ctx.io);
    install_realtime(ctx.services, ctx.io, ctx.realtime, ctx.hooks.get<AuthenticatedHooks>());
}

}  // namespace zn::features::auth

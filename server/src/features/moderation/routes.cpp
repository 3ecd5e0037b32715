/*
 * Installs the suspension watch and the three ban-screen routes, all behind the guard that admits
 * suspended accounts. The restriction and appeal reads use with_read. Creating an appeal runs in
 * with_write and then calls notify_events, so the staff alert goes out after the commit.
 */
#include "features/moderation/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/moderation/suspension_watch.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {
namespace json = boost::json;

void install(FeatureContext& ctx) {
    watch_suspensions(ctx);
    const auto& s = ctx.services;
    auto& router = ctx.router;
    // Each handler is wrapped in signed_in_even_suspended, because these routes must answer for a
    // suspended account.
    const auto signed_in = [&ctx](http::Handler h) { return http::chain(ctx.guards.signed_in_even_suspended, std::move(h)); };

    router.add("GET", "/app/api/moderation/my-restriction", signed_in([&s](http::Request& req) {
                   const auto user_id = user_id_of(req);
                   const auto ban = store::with_read(
                       s.db, [&](store::Connection& c) { return active_ban(c, user_id, store::now_ms()); });
                   json::object o;
                   o["isBanned"] = ban.has_value();
                   o["isPermanent"] = ban && ban->permanent;
                   o["reason"] = ban ? ban->reason : "";
                   // until is an ISO 8601 string only for a temporary ban with an end; otherwise
                   // it is null. reason is empty when there is no ban.
                   if (ban && !ban->permanent && ban->ends_at) o["until"] = store::iso8601(*ban->ends_at);
                   else o["until"] = nullptr;
                   return http::json_ok(o);
               }));

    router.add("GET", "/app/api/moderation/appeals/mine", signed_in([&s](http::Request& req) {
                   const auto user_id = user_id_of(req);
                   const auto appeal =
                       store::with_read(s.db, [&](store::Connection& c) { return current_appeal(c, user_id, store::now_ms()); });
                   json::object o;
                   // appeal is null both when no ban is in force and when that ban has no appeal.
                   if (appeal) o["appeal"] = *appeal;
                   else o["appeal"] = nullptr;
                   return http::json_ok(o);
               }));

    router.add("POST", "/app/api/moderation/appeals", signed_in([&s](http::Request& req) {
                   const auto user_id = user_id_of(req);
                   const auto body = http::parse_json_object(req);
                   const std::string comment = http::text_field(body, "comment");
                   // create_appeal validates the input and may throw; in that case notify_events
                   // is not reached.
                   const auto id = store::with_write(s.db, [&](store::Connection& c) {
                       return create_appeal(c, user_id, comment, store::now_ms());
                   });
                   s.notify_events();
                   json::object o;
                   o["message"] = "Tu apelación fue enviada. Te notificaremos cuando haya una decisión.";
                   o["appealId"] = id;
                   return http::json_ok(o);
               }));
}

}  // namespace zn::features::moderation

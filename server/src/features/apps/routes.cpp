/*
 * Registers the catalogue and history routes, each wrapped in the signed-in guards. The handlers
 * capture ctx.services by reference, so those services must outlive the router. Each handler opens
 * its own read or write transaction through the feature functions, and none keeps state between
 * requests.
 */
#include "features/apps/routes.hpp"

#include <boost/json.hpp>

#include "features/apps/catalogue.hpp"
#include "features/apps/registration.hpp"
#include "features/signed_in.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"

namespace zn::features::apps {
namespace json = boost::json;

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    router.add("GET", "/app/api/apps/history", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   // Only the caller's own history is read, using the id the guards attached to
                   // the request.
                   auto apps = store::with_read(s.db, [&](store::Connection& c) { return history(c, me); });
                   return http::json_ok({{"apps", std::move(apps)}});
               }));

    router.add("POST", "/app/api/apps/auto-register", http::chain(guards, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   const auto package = http::text_field(body, "packageName");
                   const auto icon = http::text_field(body, "iconBase64");
                   // An empty icon is refused here even when the catalogue already holds the app
                   // with an icon, because auto_register is never reached.
                   if (icon.empty()) throw http::Error(400, "Falta el icono de la aplicación.", "MISSING_ICON");
                   return http::json_data(auto_register(s, package, http::text_field(body, "appName"), icon));
               }), {.upload = true, .head_guards = guards});

    router.add("GET", "/app/api/apps/:appId", http::chain(guards, [&s](http::Request& req) {
                   // A malformed id skips the query and is answered like an unknown one.
                   const auto id = clean_app_id(req.param("appId"));
                   const auto app = id ? store::with_read(s.db, [&](store::Connection& c) { return find_app(c, *id); })
                                       : std::nullopt;
                   if (!app) return http::json_ok({{"found", false}});
                   return http::json_ok({{"found", true}, {"app", *app}});
               }));
}

}  // namespace zn::features::apps

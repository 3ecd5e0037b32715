#include "features/apps/routes.hpp"

#include <boost/json.hpp>

#include "features/apps/catalogue.hpp"
#include "features/apps/registration.hpp"
#include "features/auth/middleware.hpp"
#include "http/json_body.hpp"

namespace zn::features::apps {
namespace json = boost::json;

namespace {
std::string_view text_field(const json::object& body, std::string_view key) {
    const auto* v = body.if_contains(key);
    return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}
}  // namespace

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards) {
    router.add("GET", "/app/api/apps/history", http::chain(guards, [&s](http::Request& req) {
                   const auto me = auth::user_id_of(req);
                   auto apps = store::with_read(s.db, [&](store::Connection& c) { return history(c, me); });
                   return http::json_ok({{"apps", std::move(apps)}});
               }));

    router.add("POST", "/app/api/apps/auto-register", http::chain(guards, [&s](http::Request& req) {
                   const auto body = http::parse_json_object(req);
                   const auto package = text_field(body, "packageName");
                   const auto icon = text_field(body, "iconBase64");
                   if (icon.empty()) throw http::Error(400, "Falta el icono de la aplicación.", "MISSING_ICON");
                   return http::json_data(auto_register(s, package, text_field(body, "appName"), icon));
               }));

    router.add("GET", "/app/api/apps/:appId", http::chain(guards, [&s](http::Request& req) {
                   const auto id = clean_app_id(req.param("appId"));
                   const auto app = id ? store::with_read(s.db, [&](store::Connection& c) { return find_app(c, *id); })
                                       : std::nullopt;
                   if (!app) return http::json_ok({{"found", false}});
                   return http::json_ok({{"found", true}, {"app", *app}});
               }));
}

}  // namespace zn::features::apps

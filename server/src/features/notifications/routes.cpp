/*
 * Registers the notification panel's four routes behind the signed-in guard. Each route takes the
 * caller's id from the request and runs one function of notifications.hpp in a read or write
 * transaction. Ids that match nothing, another user's included, become 404 through require_found.
 */
#include "features/notifications/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/notifications/notifications.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"

namespace zn::features::notifications {
namespace json = boost::json;

namespace {
// A change count of zero means the id matched none of the caller's notifications.
void require_found(std::int64_t changed) {
    if (changed == 0) throw http::Error(404, "La notificación no existe.", "NOTIFICATION_NOT_FOUND");
}
}  // namespace

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    router.add("GET", "/app/api/notifications", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   auto items = store::with_read(s.db, [&](store::Connection& c) { return list(c, me); });
                   return http::json_ok({{"notifications", std::move(items)}});
               }));

    router.add("POST", "/app/api/notifications/mark-read", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto n = store::with_write(s.db, [&](store::Connection& c) { return mark_all_read(c, me); });
                   return http::json_ok({{"updated", n}});
               }));

    router.add("POST", "/app/api/notifications/read-specific", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto body = http::parse_json_object(req);
                   const auto id = http::id_field(body, "notificationId", "la notificación");
                   const auto sender = http::id_field(body, "senderId", "el remitente");
                   const auto* type = body.if_contains("type");
                   // The sender path needs type to be exactly the string "new_message"; any other
                   // type or a non-string value leaves only notificationId usable.
                   const bool messages = type && type->is_string() && type->as_string() == "new_message";
                   // When both are given, notificationId wins. Example: {senderId: 7} without the
                   // type answers 400 MISSING_FIELDS.
                   if (!id && !(sender && messages))
                       throw http::Error(400, "Indica notificationId, o senderId con type \"new_message\".",
                                         "MISSING_FIELDS");
                   const auto n = store::with_write(s.db, [&](store::Connection& c) {
                       return id ? mark_read(c, me, *id) : mark_messages_from_read(c, me, *sender);
                   });
                   // Only the single-id case can answer 404; marking a sender's messages may
                   // change 0 rows and still answers 200 with updated 0.
                   if (id) require_found(n);
                   return http::json_ok({{"updated", n}});
               }));

    router.add("DELETE", "/app/api/notifications/:notificationId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto id = http::path_id(req, "notificationId", "la notificación");
                   require_found(store::with_write(s.db, [&](store::Connection& c) { return remove(c, me, id); }));
                   return http::json_ok();
               }));
}

}  // namespace zn::features::notifications

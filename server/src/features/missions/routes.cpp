/*
 * Registers the three signed-in daily mission routes, each wrapped in the signed_in guard chain.
 * Check-in and the missions page run inside a write transaction, because the first call of the day
 * inserts rows. The reset countdown reads only the clock.
 */
#include "features/missions/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/missions/missions.hpp"
#include "features/users/users.hpp"
#include "store/time.hpp"

namespace zn::features::missions {
namespace json = boost::json;

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    router.add("POST", "/app/api/auth/check-in", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   // The check-in and its mission progress commit inside with_write before
                   // notify_events runs, so queued outbox events go out only after the commit.
                   // When first is false, the notification step is skipped.
                   const bool first = store::with_write(
                       s.db, [&](store::Connection& c) { return check_in(c, me, store::now_ms()); });
                   if (first) s.notify_events();
                   return http::json_ok({{"firstToday", first}});
               }));

    router.add("GET", "/app/api/user/missions", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   // This is a write transaction rather than a read, because list_missions creates
                   // the day's rows on first use.
                   return store::with_write(s.db, [&](store::Connection& c) {
                       const auto user = users::find_by_id(c, me);
                       if (!user) throw http::Error(404, "El usuario no existe.", "USER_NOT_FOUND");
                       json::object o;
                       o["username"] = user->text("username");
                       o["stats"] = player_stats(*user);
                       o["missions"] = list_missions(c, me, store::now_ms());
                       return http::json_ok(o);
                   });
               }));

    // There is no database access here: the countdown comes from the server clock alone, so the
    // guard chain is the only check.
    router.add("GET", "/app/api/user/time-to-reset", http::chain(guards, [](http::Request&) {
                   return http::json_ok({{"msToReset", ms_to_reset(store::now_ms())}});
               }));
}

}  // namespace zn::features::missions

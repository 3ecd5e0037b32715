/*
 * Registers the two badge routes behind the shared signed-in guards, which leave the caller's id
 * for user_id_of. The list is read with with_read, and the marking runs with with_write.
 */
#include "features/badges/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/badges/badges.hpp"

namespace zn::features::badges {

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    router.add("GET", "/app/api/badges/unseen", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   auto list = store::with_read(s.db, [&](store::Connection& c) { return unseen(c, me); });
                   return http::json_ok({{"badges", std::move(list)}});
               }));
    // Answers with the number of badges newly marked, 0 when none were unseen.
    router.add("POST", "/app/api/badges/mark-seen", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto n = store::with_write(s.db, [&](store::Connection& c) { return mark_all_seen(c, me); });
                   return http::json_ok({{"updated", n}});
               }));
}

}  // namespace zn::features::badges

/*
 * Installs the follow toggle route. One write transaction toggles the follow; a new follow also
 * notifies the followed user and records mission progress, then the answer reports whether the two
 * are now friends.
 */
#include "features/social/routes.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "features/missions/missions.hpp"
#include "features/notifications/notifications.hpp"
#include "features/social/follows.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::social {
namespace json = boost::json;

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    router.add("POST", "/app/api/user/follow/:userId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto target = http::path_id(req, "userId", "el usuario");
                   struct Outcome {
                       bool following;
                       bool friends;
                   };
                   // Notification and mission progress are written in the same transaction as the
                   // follow, so they are committed only together with it.
                   const auto out = store::with_write(s.db, [&](store::Connection& c) {
                       const bool following = toggle_follow(c, me, target);
                       if (following) {
                           notifications::notify(c, {.recipient_id = target, .type = "new_follower", .sender_id = me});
                           missions::record_progress(c, me, "follow_user", store::now_ms());
                       }
                       // The users are friends only after a follow and only when the target
                       // already follows back; an unfollow always gives false.
                       return Outcome{following, following && is_following(c, target, me)};
                   });
                   // Only a follow writes a notification, so events are flushed only then, after
                   // with_write has returned.
                   if (out.following) s.notify_events();
                   return http::json_ok({{"action", out.following ? "followed" : "unfollowed"},
                                         {"is_friend", out.friends}});
               }));
}

}  // namespace zn::features::social

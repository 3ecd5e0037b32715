#include "features/social/routes.hpp"

#include <boost/json.hpp>

#include "features/auth/middleware.hpp"
#include "features/missions/missions.hpp"
#include "features/notifications/notifications.hpp"
#include "features/social/follows.hpp"
#include "features/social/ids.hpp"
#include "features/social/profile.hpp"
#include "store/time.hpp"

namespace zn::features::social {
namespace json = boost::json;

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards) {
    router.add("POST", "/app/api/user/follow/:userId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = auth::user_id_of(req);
                   const auto target = id_param(req, "userId", "el usuario");
                   struct Outcome {
                       bool following;
                       bool friends;
                   };
                   const auto out = store::with_write(s.db, [&](store::Connection& c) {
                       const bool following = toggle_follow(c, me, target);
                       if (following) {
                           notifications::notify(c, {.recipient_id = target, .type = "new_follower", .sender_id = me});
                           missions::record_progress(c, me, "follow_user", store::now_ms());
                       }
                       return Outcome{following, following && is_following(c, target, me)};
                   });
                   if (out.following) s.notify_events();
                   return http::json_ok({{"action", out.following ? "followed" : "unfollowed"},
                                         {"is_friend", out.friends}});
               }));

    router.add("GET", "/app/api/user/friends", http::chain(guards, [&s](http::Request& req) {
                   const auto me = auth::user_id_of(req);
                   auto list = store::with_read(s.db, [&](store::Connection& c) { return friends_with_status(c, me); });
                   return http::json_ok({{"friends", std::move(list)}});
               }));

    router.add("GET", "/app/api/user/profile/:userId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = auth::user_id_of(req);
                   const auto target = id_param(req, "userId", "el usuario");
                   return http::json_data(
                       store::with_read(s.db, [&](store::Connection& c) { return public_profile(c, me, target); }));
               }));
}

}  // namespace zn::features::social

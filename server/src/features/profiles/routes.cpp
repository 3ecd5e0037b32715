/*
 * Registers the friends list and the public profile routes behind the signed-in guards. Each takes
 * the caller from user_id_of and reads inside one read transaction.
 */
#include "features/profiles/routes.hpp"

#include <boost/json.hpp>

#include "features/profiles/profile.hpp"
#include "features/signed_in.hpp"
#include "http/params.hpp"

namespace zn::features::profiles {

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    const auto& guards = ctx.guards.signed_in;
    // The counts hook is captured by value in the profile route and dereferenced on each request.
    auto counts = ctx.hooks.get<ProfileCounts>();
    ctx.router.add("GET", "/app/api/user/friends", http::chain(guards, [&s](http::Request& req) {
                       const auto me = user_id_of(req);
                       auto list = store::with_read(s.db, [&](store::Connection& c) { return friends_with_status(c, me); });
                       return http::json_ok({{"friends", std::move(list)}});
                   }));

    // The target comes from the path and the caller from the guard, so the same target shows
    // different follow flags to different callers.
    ctx.router.add("GET", "/app/api/user/profile/:userId", http::chain(guards, [&s, counts](http::Request& req) {
                       const auto me = user_id_of(req);
                       const auto target = http::path_id(req, "userId", "el usuario");
                       return http::json_data(store::with_read(
                           s.db, [&](store::Connection& c) { return public_profile(c, me, target, *counts); }));
                   }));
}

}  // namespace zn::features::profiles

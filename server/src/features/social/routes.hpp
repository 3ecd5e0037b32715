#pragma once
// Social routes (signed in; the actor is always the token's user):
//   POST /app/api/user/follow/:userId   -> {action: "followed" | "unfollowed", is_friend}
//        A follow notifies the followed user ("new_follower") and counts the "follow_user" mission.
//   GET  /app/api/user/friends          -> {friends: [...]} (friends = users who follow each other)
//   GET  /app/api/user/profile/:userId  -> {data: public profile with is_followed_by_user}
#include <vector>

#include "features/services.hpp"
#include "http/router.hpp"

namespace zn::features::social {

void install_routes(const Services& s, http::Router& router, const std::vector<http::Middleware>& guards);

}  // namespace zn::features::social

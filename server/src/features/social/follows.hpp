#pragma once
// Who follows whom. Two users who follow each other are friends: friendship is nothing more than a
// mutual follow, so it starts with the second follow and ends when either side unfollows.
#include <cstdint>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::social {

std::vector<store::Migration> migrations();

// Follows `followee` when `follower` does not follow them yet, otherwise unfollows. Returns true
// when `follower` follows `followee` afterwards. Throws http::Error 400 for oneself and 404 for an
// unknown user.
bool toggle_follow(store::Connection& c, std::int64_t follower, std::int64_t followee);

bool is_following(store::Connection& c, std::int64_t follower, std::int64_t followee);
bool are_friends(store::Connection& c, std::int64_t a, std::int64_t b);
std::vector<std::int64_t> friend_ids(store::Connection& c, std::int64_t user_id);

struct FollowCounts {
    std::int64_t followers = 0;
    std::int64_t following = 0;
};
FollowCounts follow_counts(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::social

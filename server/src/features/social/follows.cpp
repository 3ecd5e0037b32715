/*
 * Keeps the follows table and the queries built on it: toggling a follow, single checks, friends
 * and counts. Friendship is never stored; it is derived by joining follows with itself in reverse,
 * so it lasts exactly as long as both rows exist.
 */
#include "features/social/follows.hpp"

#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::social {

std::vector<store::Migration> migrations() {
    // The primary key makes each follow unique and the CHECK forbids self-follows. Cascades drop a
    // user's follows with the user. The followee index serves follower counts and the reverse side
    // of the friend join.
    return {{"social/0001_follows", R"sql(
CREATE TABLE follows (
    follower_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    followee_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (follower_id, followee_id),
    CHECK (follower_id <> followee_id)
);
CREATE INDEX follows_followee ON follows (followee_id, follower_id);
)sql"}};
}

bool toggle_follow(store::Connection& c, std::int64_t follower, std::int64_t followee) {
    // Checked before any query, so a self-follow gets this 400 instead of a CHECK constraint
    // failure.
    if (follower == followee) throw http::Error(400, "No puedes seguirte a ti mismo.", "SELF_FOLLOW");
    if (c.exec("SELECT 1 FROM users WHERE id = $1", followee).empty())
        throw http::Error(404, "El usuario no existe.", "USER_NOT_FOUND");
    // Delete first: a removed row means this call unfollows. Otherwise the follow is inserted, so
    // the first call returns true and the second false.
    if (c.exec("DELETE FROM follows WHERE follower_id = $1 AND followee_id = $2", follower, followee).changes > 0)
        return false;
    c.exec("INSERT INTO follows (follower_id, followee_id, created_at) VALUES ($1, $2, $3)", follower, followee,
           store::now_ms());
    return true;
}

bool is_following(store::Connection& c, std::int64_t follower, std::int64_t followee) {
    return !c.exec("SELECT 1 FROM follows WHERE follower_id = $1 AND followee_id = $2", follower, followee).empty();
}

// a != b short-circuits, so nobody counts as their own friend.
bool are_friends(store::Connection& c, std::int64_t a, std::int64_t b) {
    return a != b && is_following(c, a, b) && is_following(c, b, a);
}

std::vector<std::int64_t> friend_ids(store::Connection& c, std::int64_t user_id) {
    std::vector<std::int64_t> out;
    for (const auto& r : c.exec("SELECT a.followee_id FROM follows a JOIN follows b "
                                "ON b.follower_id = a.followee_id AND b.followee_id = a.follower_id "
                                "WHERE a.follower_id = $1 ORDER BY a.followee_id",
                                user_id)
                             .rows)
        out.push_back(r.integer("followee_id"));
    return out;
}

FollowCounts follow_counts(store::Connection& c, std::int64_t user_id) {
    // One row with two scalar subqueries. A user without follows, or an unknown id, gets 0 and 0.
    const auto r = c.exec("SELECT (SELECT COUNT(*) FROM follows WHERE followee_id = $1) AS followers, "
                          "(SELECT COUNT(*) FROM follows WHERE follower_id = $1) AS following",
                          user_id)
                       .first();
    return {r.integer("followers"), r.integer("following")};
}

}  // namespace zn::features::social

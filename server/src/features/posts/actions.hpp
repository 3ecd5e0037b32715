#pragma once
// What a user does to a post: like, save and share (each counted once per user), vote in its
// poll, and delete it with everything that hangs on it.
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace zn::features::posts {

// Each returns true when the user's mark is set afterwards.
bool toggle_like(store::Connection& c, std::int64_t user, std::int64_t post_id);
bool toggle_save(store::Connection& c, std::int64_t user, std::int64_t post_id);
// True when this user's share was not counted before.
bool count_share(store::Connection& c, std::int64_t user, std::int64_t post_id);

// Votes for the options. Refused: an ended poll (400 POLL_CLOSED), an option of another poll or
// repeated (400 INVALID_OPTION), several options in a single-choice poll (400), a second vote
// (409 ALREADY_VOTED), a "followers" poll by someone who does not follow its author (403).
// Returns the poll's results for the voter.
boost::json::object vote(store::Connection& c, std::int64_t user, std::int64_t post_id,
                         const std::vector<std::int64_t>& option_ids, std::int64_t now);

// Deletes the post (its author, or an administrator of its community; else 403) with its
// comments, votes, marks and mentions. Returns the paths of its stored files, to remove once
// the deletion is committed.
std::vector<std::string> delete_post(store::Connection& c, std::int64_t user, std::int64_t post_id);

}  // namespace zn::features::posts

#pragma once
// Who may see a post, in one place. Personal posts are public to every signed-in user. Posts of
// communities follow the community's privacy and membership; until communities exist on this
// server no post has a community, so a community destination is refused when a post is created
// and the caller's community list is empty.
#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace zn::features::posts {

// True when `viewer` may see a post published in `community_id` (none: a personal post).
bool may_see(store::Connection& c, std::int64_t viewer, std::optional<std::int64_t> community_id);
// The SQL condition on the alias `p` of posts that keeps the posts the viewer (the parameter
// $<viewer_param>) may see.
std::string visible_condition(int viewer_param);
// True when `viewer` administers the community (may delete its posts).
bool administers(store::Connection& c, std::int64_t viewer, std::optional<std::int64_t> community_id);
// Throws http::Error when `user` may not publish in the community.
void check_destination(store::Connection& c, std::int64_t user, std::int64_t community_id);

}  // namespace zn::features::posts

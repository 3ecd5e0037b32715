#pragma once
// Post records as the pages read them, with the viewer's own fields (is_liked_by_user,
// is_saved_by_user, viewer_is_community_admin, the poll's my_votes). A list is read with a fixed
// number of queries whatever its length. A poll's `total_votes` is the number of voters (a voter
// of a multi-choice poll counts once), so an option's share of the voters can pass 100 % in sum.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "store/database.hpp"

namespace zn::features::posts {

// The records of the posts `ids`, in that order (unknown ids are left out). Visibility is the
// caller's concern.
boost::json::array records(store::Connection& c, std::int64_t viewer, const std::vector<std::int64_t>& ids);

// The post as `viewer` sees it; 404 when it does not exist, 403 when the viewer may not see it.
boost::json::object visible_record(store::Connection& c, std::int64_t viewer, std::int64_t post_id);
// 404 / 403 as above, for routes that act on a post; returns its author.
std::int64_t check_visible(store::Connection& c, std::int64_t viewer, std::int64_t post_id);

// The poll's results for the viewer: {totalVotes, myVotes, options}; the poll of a post.
boost::json::object poll_results(store::Connection& c, std::int64_t viewer, std::int64_t poll_id);

// Lists: the author's posts (newest first) and the viewer's saved posts (last saved first).
boost::json::array user_posts(store::Connection& c, std::int64_t viewer, std::int64_t author);
boost::json::array saved_posts(store::Connection& c, std::int64_t viewer);

// "$first, $first+1, ..." for `count` parameters.
std::string placeholders(std::size_t first, std::size_t count);

}  // namespace zn::features::posts

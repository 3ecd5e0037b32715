#pragma once
// Comments of a post: a flat list in thread order (each comment followed by its replies, newest
// first at every level, as the page inserts a new one), the three notifications of a new comment,
// and deletion by the author with every reply below.
#include <boost/json/array.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace zn::features::posts {

inline constexpr std::size_t kMaxComment = 2000;  // UTF-16 units of the stored markup

// 404 / 403 when the post is missing or not visible to the viewer.
boost::json::array list_comments(store::Connection& c, std::int64_t viewer, std::int64_t post_id);

// Mentions "[M:id:name]" of existing users get the user's current name; others become "@name".
std::string rewrite_mentions(store::Connection& c, const std::string& content, std::vector<std::int64_t>* mentioned);

// Adds the comment and notifies: the post's author ("new_comment"), the parent comment's author
// ("new_reply"), each mentioned user ("new_mention_comment"); each person once, never oneself.
std::int64_t add_comment(store::Connection& c, std::int64_t author, std::int64_t post_id, const std::string& content,
                         std::optional<std::int64_t> parent, std::int64_t now);

// Deletes the comment and its replies; 404 unknown, 403 when `user` is not its author.
void delete_comment(store::Connection& c, std::int64_t user, std::int64_t comment_id);

}  // namespace zn::features::posts

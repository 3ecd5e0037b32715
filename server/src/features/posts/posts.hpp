#pragma once
// Posts: the post records and their lists, creation with uploads, likes, saves, shares, polls,
// comments, the public share page and the hooks that other features read (post counts of
// profiles, reported posts for moderation).
//   GET    /app/api/posts/:postId                -> {post}              (403 when not visible)
//   GET    /app/api/posts/user/:userId           -> {posts}
//   GET    /app/api/posts/saved                  -> {posts}
//   POST   /app/api/posts/create                 multipart (see create.hpp)
//   POST   /app/api/posts/create-video-post      the same, postImage a video
//   POST   /app/api/posts/react/:postId          -> {action: "liked"|"unliked", total_likes}
//   POST   /app/api/posts/save/:postId           -> {action: "saved"|"unsaved"}
//   POST   /app/api/posts/share-increment/:postId -> {incremented, shares_count}
//   DELETE /app/api/posts/:postId
//   POST   /app/api/posts/:postId/poll/vote      {optionIds} -> {totalVotes, myVotes, options}
//   GET    /app/api/posts/:postId/comments       -> {comments}
//   POST   /app/api/posts/:postId/comment        {content, parent_comment_id} -> {commentId}
//   DELETE /app/api/posts/comment/:commentId
//   GET    /app/api/user/search?q=               -> {users}
//   GET    /app/api/user/my-communities          -> {communities}
//   GET    /app/share?postId=, /app/invite       public pages
#include <vector>

#include "features/feature.hpp"
#include "store/migrations.hpp"

namespace zn::features::posts {

std::vector<store::Migration> migrations();
void install(FeatureContext& ctx);

}  // namespace zn::features::posts

/*
 * Declares the feature's single migration, "posts/0001_create". It creates the posts table and
 * every table hanging off a post: files, mentions, a poll with options and votes, likes, saves,
 * shares, hashtags and threaded comments. Each child table references its post (poll options and
 * votes through their poll) with ON DELETE CASCADE, so deleting a post removes all of them.
 * Deleting a user likewise removes their posts, marks, votes and comments.
 */
#include "features/posts/posts.hpp"

namespace zn::features::posts {

std::vector<store::Migration> migrations() {
    // polls.post_id is UNIQUE, so a post has at most one poll. poll_votes is keyed by (option_id,
    // user_id): a user can vote each option once but may hold votes on several options of the same
    // poll, so the schema does not enforce allow_multiple. likes_count, comments_count and
    // shares_count are plain columns beside the post_likes, post_comments and post_shares rows; no
    // constraint ties the two together. community_id has no foreign key.
    return {{"posts/0001_create", R"sql(
CREATE TABLE posts (
    id {{ID}},
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    community_id BIGINT,
    content TEXT NOT NULL DEFAULT '',
    image_url TEXT,
    video_id TEXT,
    video_url TEXT,
    video_thumb TEXT,
    music_title TEXT,
    music_author TEXT,
    music_thumb TEXT,
    music_preview_url TEXT,
    likes_count BIGINT NOT NULL DEFAULT 0,
    comments_count BIGINT NOT NULL DEFAULT 0,
    shares_count BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL
);
CREATE INDEX posts_user ON posts (user_id, created_at);
CREATE INDEX posts_created ON posts (created_at);
CREATE TABLE post_files (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    PRIMARY KEY (post_id, path)
);
CREATE TABLE post_mentions (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE TABLE polls (
    id {{ID}},
    post_id BIGINT NOT NULL UNIQUE REFERENCES posts (id) ON DELETE CASCADE,
    question TEXT NOT NULL,
    allow_multiple INTEGER NOT NULL DEFAULT 0,
    audience TEXT NOT NULL DEFAULT 'everyone',
    expires_at BIGINT
);
CREATE TABLE poll_options (
    id {{ID}},
    poll_id BIGINT NOT NULL REFERENCES polls (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    option_text TEXT NOT NULL,
    image_url TEXT
);
CREATE INDEX poll_options_poll ON poll_options (poll_id, position);
CREATE TABLE poll_votes (
    poll_id BIGINT NOT NULL REFERENCES polls (id) ON DELETE CASCADE,
    option_id BIGINT NOT NULL REFERENCES poll_options (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (option_id, user_id)
);
CREATE INDEX poll_votes_poll ON poll_votes (poll_id, user_id);
CREATE TABLE post_likes (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE TABLE post_saves (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE INDEX post_saves_user ON post_saves (user_id, created_at);
CREATE TABLE post_shares (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (post_id, user_id)
);
CREATE TABLE post_hashtags (
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    hashtag TEXT NOT NULL,
    PRIMARY KEY (post_id, hashtag)
);
CREATE INDEX post_hashtags_tag ON post_hashtags (hashtag, post_id);
CREATE TABLE post_comments (
    id {{ID}},
    post_id BIGINT NOT NULL REFERENCES posts (id) ON DELETE CASCADE,
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    parent_comment_id BIGINT REFERENCES post_comments (id) ON DELETE CASCADE,
    content TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX post_comments_post ON post_comments (post_id, id);
CREATE INDEX post_comments_parent ON post_comments (parent_comment_id);
)sql"}};
}

}  // namespace zn::features::posts

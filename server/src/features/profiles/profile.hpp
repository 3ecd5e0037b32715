#pragma once
// What one user sees of another: the public profile with the viewer's own follow state, and the
// viewer's friends with their presence. What only the owner may see (e-mail, coins, experience,
// platform role, terms acceptance) is answered by /api/user/me alone.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>

#include "store/database.hpp"

namespace zn::features::profiles {

// Counts that other features keep. Filled through FeatureContext::hooks by the feature that owns
// the rows (the posts feature fills `posts`); an empty one counts 0.
struct ProfileCounts {
    std::function<std::int64_t(store::Connection&, std::int64_t user_id)> posts;
};

// The public profile: id, username, profile_pic_url, cover_pic_url, equipped_frame, bio,
// bio_bg_url, level, gender, age, social_links, profile_music, post_count, followers_count,
// following_count, user_badges_data, roles, is_followed_by_user, is_following_you, is_online,
// last_seen_at, last_played_game, last_played_game_icon_url, last_played_at.
// Throws http::Error 404 for an unknown user.
boost::json::object public_profile(store::Connection& c, std::int64_t viewer_id, std::int64_t user_id,
                                   const ProfileCounts& counts = {});

// The viewer's friends (mutual follows), online ones first, then by name: {id, username,
// profile_pic_url, equipped_frame, is_online, current_app, current_app_icon, last_seen_at}.
boost::json::array friends_with_status(store::Connection& c, std::int64_t viewer_id);

}  // namespace zn::features::profiles

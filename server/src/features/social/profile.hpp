#pragma once
// What one user sees of another: the public profile (never the e-mail address or other private
// fields) with the viewer's own follow state, and the viewer's friends with their presence.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>

#include "store/database.hpp"

namespace zn::features::social {

// Throws http::Error 404 for an unknown user.
boost::json::object public_profile(store::Connection& c, std::int64_t viewer_id, std::int64_t user_id);

// The viewer's friends (mutual follows), online ones first, then by name: {id, username,
// profile_pic_url, equipped_frame, is_online, current_app, current_app_icon, last_seen_at}.
boost::json::array friends_with_status(store::Connection& c, std::int64_t viewer_id);

}  // namespace zn::features::social

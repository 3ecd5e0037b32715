#pragma once
// Badges and the badges each user holds. A badge granted to a user is "unseen" until the user's
// pages have shown it (POST /api/badges/mark-seen); granting queues "badge_unlocked" for the user's
// sockets through the event outbox (call Services::notify_events() after the commit).
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::badges {

std::vector<store::Migration> migrations();

std::int64_t create_badge(store::Connection& c, const std::string& name, const std::string& description,
                          const std::string& image_url);

// Gives the badge to the user; false (and no event) when the user already holds it. Throws
// http::Error 404 for an unknown badge or user.
bool grant(store::Connection& c, std::int64_t user_id, std::int64_t badge_id);

// The user's badges not yet seen, oldest grant first: {id, name, description, image_url}.
boost::json::array unseen(store::Connection& c, std::int64_t user_id);
// Marks every badge of the user seen; returns how many changed.
std::int64_t mark_all_seen(store::Connection& c, std::int64_t user_id);
// Every badge the user holds, for profiles: {name, image_url}.
boost::json::array held(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::badges

#pragma once
// Finding users by name for the composer's tags, comment mentions and search: a case-insensitive
// part of the name ("%" and "_" match themselves), names that start with it first. An empty text
// answers the first users by name, so a bare "@" already lists some.
#include <boost/json/array.hpp>

#include <string_view>

#include "store/database.hpp"

namespace zn::features::posts {

inline constexpr int kUserSearchLimit = 20;

// {id, username, profile_pic_url, equipped_frame} of at most kUserSearchLimit users.
boost::json::array search_users(store::Connection& c, std::string_view text);

}  // namespace zn::features::posts

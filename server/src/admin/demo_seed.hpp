#pragma once
// `admin seed-demo`: fills a data folder that has no users yet with a small world to look at (the
// demo account, its friends, conversations with unread messages, a group and a few notifications),
// all through the features' own functions and in one transaction.
#include <boost/json/object.hpp>

#include <string>

#include "features/services.hpp"

namespace zn::admin {

// A fresh random password that meets the password rule: letters, digits and one symbol, nothing
// that needs quoting in a shell or JSON.
std::string random_demo_password();

// Writes the demo world. Returns {email, password, userId, username, friends, groupId}; the
// password is random and is shown only here. Throws http::Error 409 (changing nothing) when the
// database already has users.
boost::json::object seed_demo(const features::Services& s);

}  // namespace zn::admin

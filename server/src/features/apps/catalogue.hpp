#pragma once
// The application catalogue (one entry per application id: display name, icon, game flag, where a
// null flag means "not classified yet") and each user's history of reported applications.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::apps {

std::vector<store::Migration> migrations();

// An application id as the catalogue keeps it: trimmed; nullopt when empty, longer than 255 bytes
// or holding control characters or "/".
std::optional<std::string> clean_app_id(std::string_view id);
// A display name: trimmed, control characters dropped, cut to 100 characters; empty when nothing is left.
std::string clean_app_name(std::string_view name);

// {package_name, app_name, icon_url, is_game}, or nullopt for an unknown id.
std::optional<boost::json::object> find_app(store::Connection& c, std::string_view package);

// Adds the application when the catalogue lacks it, and gives an entry without an icon this one.
// An existing entry keeps its name, icon and game flag: registering again changes nothing.
// Returns the entry as it is afterwards.
boost::json::object register_app(store::Connection& c, std::string_view package, std::string_view name,
                                 std::string_view icon_url);

// Records that the user ran the application now (first and last time seen).
void record_history(store::Connection& c, std::int64_t user_id, std::string_view package, std::string_view name,
                    std::int64_t now_ms);
// The user's applications, most recently seen first: {package_name, app_name, icon_url, is_game}
// with the catalogue's name, icon and flag when it knows the application.
boost::json::array history(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::apps

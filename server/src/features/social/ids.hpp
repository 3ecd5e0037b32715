#pragma once
// Ids that arrive from outside: route parameters and JSON fields. Ids are positive integers; the
// pages send them as numbers or as text.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "http/request.hpp"

namespace zn::features::social {

// "42" -> 42; nullopt for anything that is not a positive decimal integer.
std::optional<std::int64_t> parse_id(std::string_view text);

// The route parameter `name` as an id; throws http::Error 400 naming `what` when it is not one.
std::int64_t id_param(const http::Request& req, std::string_view name, std::string_view what);

// The field `key` as an id (a positive integer or its text); nullopt when absent or null,
// http::Error 400 naming `what` when present but not an id.
std::optional<std::int64_t> id_field(const boost::json::object& body, std::string_view key, std::string_view what);

}  // namespace zn::features::social

#pragma once
// What every route and realtime handler reads from outside input: ids in path parameters, query
// parameters and JSON fields, and trimmed texts. Ids are positive decimal integers; the pages send
// them as numbers or as text. A malformed value is answered 400 (http::Error) where noted.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/request.hpp"

namespace zn::http {

// "42" -> 42; nullopt for anything but a positive decimal integer in its plain form (no sign, no
// leading zero, at most 18 digits).
std::optional<std::int64_t> parse_id(std::string_view text);

// An id from a JSON value: a positive integer (also an integral double) or its text; nullopt otherwise.
std::optional<std::int64_t> id_value(const boost::json::value* v);
inline std::optional<std::int64_t> id_value(const boost::json::object& o, std::string_view key) {
    return id_value(o.if_contains(key));
}

// The route parameter `name` as an id; else 400 INVALID_ID, "El identificador de <what> no es
// válido." (or "Identificador no válido." without `what`).
std::int64_t path_id(const Request& req, std::string_view name, std::string_view what = {});

// The field `key` as an id; nullopt when absent or null, 400 INVALID_ID naming `what` when present
// but not an id.
std::optional<std::int64_t> id_field(const boost::json::object& body, std::string_view key, std::string_view what);

// The query parameter as a count: `fallback` when absent or empty, 0 for "0", at most `max`;
// 400 INVALID_QUERY for anything else.
std::int64_t query_int(const Request& req, std::string_view name, std::int64_t fallback, std::int64_t max);
// True for "true" and "1".
bool query_flag(const Request& req, std::string_view name);

// Without leading and trailing spaces, tabs and line breaks.
std::string trim(std::string_view s);

// A text field of a request body: "" when absent or null, 400 INVALID_FIELD when another type.
std::string body_text(const boost::json::object& body, std::string_view key);
// A text field ("" when absent or not text).
std::string text_field(const boost::json::object& o, std::string_view key);
// True for true, non-zero numbers and "true"/"1"; `fallback` when absent, null or anything else.
bool flag_field(const boost::json::object& o, std::string_view key, bool fallback = false);

}  // namespace zn::http

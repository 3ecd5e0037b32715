#pragma once
// Reading JSON request bodies. Clients send "Content-Type: application/json" even on requests
// without a body: an empty (or all-blank) body reads as an empty object.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "http/request.hpp"
#include "http/response.hpp"

namespace zn::http {

// The body as JSON. Throws http::Error 400 with a clear message when it is not valid JSON.
boost::json::value parse_json_body(const Request& req);
// The body as a JSON object. Throws http::Error 400 when it is not valid JSON or not an object.
boost::json::object parse_json_object(const Request& req);

}  // namespace zn::http

#pragma once
// An HTTP request as handlers see it: already read in full, with the query decoded and the route's
// path parameters filled in. Free of Beast types so that feature code compiles quickly.
#include <boost/json/object.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zn::http {

struct Request {
    std::string method;                    // upper case: "GET", "POST", ...
    std::string target;                    // raw request target, e.g. "/app/api/x?a=1"
    std::string path;                      // percent-decoded path without the query, e.g. "/app/api/x"
    std::multimap<std::string, std::string> query;                 // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;      // names in lower case
    std::string body;                      // empty when the body went to body_file
    // Upload routes: the file the body was written to as it arrived (removed after the answer).
    std::optional<std::filesystem::path> body_file;
    std::string remote_address;            // peer IP address as text
    std::map<std::string, std::string> params;  // ":name" segments of the matched route
    boost::json::object context;           // free slot for middleware (e.g. the signed-in user)

    // The body, from body_file when it was written there. Throws std::runtime_error when that
    // file cannot be read.
    std::string load_body() const;
    // First header with this name (case-insensitive), or nullopt.
    std::optional<std::string_view> header(std::string_view name) const;
    // First query parameter with this name, or nullopt.
    std::optional<std::string_view> query_param(std::string_view name) const;
    // Path parameter of the route (empty when absent).
    std::string_view param(std::string_view name) const;
    // The token of "Authorization: Bearer <token>", or nullopt.
    std::optional<std::string_view> bearer_token() const;
};

}  // namespace zn::http

#pragma once
// An HTTP response and the JSON envelope every REST answer uses:
//   success: {"success":true, ...fields}
//   failure: {"success":false,"message":"...","code":"..."} with a non-2xx status.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zn::http {

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // added after the server's own
    std::string body;
    // When set, the body is streamed from this file instead of `body` (static files).
    std::optional<std::filesystem::path> file;
    // Why a handler failed (a 500): logged by the router, never sent.
    std::string failure;

    // Sets (replaces) a header.
    Response& set_header(std::string name, std::string value);
    std::optional<std::string_view> header(std::string_view name) const;
};

// Any JSON value with "Content-Type: application/json".
Response json_response(int status, const boost::json::value& body);
// {"success":true} followed by the given fields in their order.
Response json_ok(const boost::json::object& fields = {});
// {"success":true,"data":data}.
Response json_data(const boost::json::value& data);
// {"success":false,"message":message[,"code":code]} followed by the extra fields.
Response json_error(int status, std::string_view message, std::string_view code = {},
                    const boost::json::object& extra = {});

// Throw from a handler or middleware to answer json_error(status, message, code, extra).
// The router turns it into the response; any other exception becomes a 500.
struct Error : std::runtime_error {
    Error(int status, std::string message, std::string code = {}, boost::json::object extra = {});
    int status;
    std::string code;
    boost::json::object extra;
};

}  // namespace zn::http

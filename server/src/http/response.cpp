/*
 * Builds responses and the JSON envelope: json_ok, json_data and json_error all end in
 * json_response, which serializes the body and sets the JSON content type.
 */
#include "http/response.hpp"

#include <boost/beast/core/string.hpp>
#include <boost/json/serialize.hpp>


namespace zn::http {
using boost::beast::iequals;

Response& Response::set_header(std::string name, std::string value) {
    // Names compare case-insensitively, so setting "content-type" replaces an earlier
    // "Content-Type" value in place, keeping that header's position and spelling.
    for (auto& [k, v] : headers)
        if (iequals(k, name)) {
            v = std::move(value);
            return *this;
        }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return std::string_view(v);
    return std::nullopt;
}

Response json_response(int status, const boost::json::value& body) {
    Response r;
    r.status = status;
    r.body = boost::json::serialize(body);
    r.set_header("Content-Type", "application/json; charset=utf-8");
    return r;
}

Response json_ok(const boost::json::object& fields) {
    boost::json::object o;
    o.reserve(fields.size() + 1);
    // "success" is inserted first so it leads the serialized object; a "success" key in `fields`
    // replaces its value but not its position.
    o["success"] = true;
    for (const auto& kv : fields) o[kv.key()] = kv.value();
    return json_response(200, o);
}

Response json_data(const boost::json::value& data) {
    boost::json::object o;
    o["success"] = true;
    o["data"] = data;
    return json_response(200, o);
}

Response json_error(int status, std::string_view message, std::string_view code,
                    const boost::json::object& extra) {
    boost::json::object o;
    o.reserve(extra.size() + 3);
    o["success"] = false;
    o["message"] = message;
    // An empty code leaves out the "code" key altogether.
    if (!code.empty()) o["code"] = code;
    // Extra fields come last and overwrite any same-named key already set, "message" included.
    for (const auto& kv : extra) o[kv.key()] = kv.value();
    return json_response(status, o);
}

Error::Error(int status_, std::string message, std::string code_, boost::json::object extra_)
    : std::runtime_error(std::move(message)), status(status_), code(std::move(code_)),
      extra(std::move(extra_)) {}

}  // namespace zn::http

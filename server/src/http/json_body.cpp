/*
 * Parses a request body as JSON, whether the body is held in memory or in a file, and turns parse
 * failures into 400 errors.
 */
#include "http/json_body.hpp"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <cctype>

namespace zn::http {

boost::json::value parse_json_body(const Request& req) {
    // The file is loaded only when there is one; the reference below then picks whichever string
    // holds the body.
    const std::string loaded = req.body_file ? req.load_body() : std::string();
    const std::string& body = req.body_file ? loaded : req.body;
    const bool blank = std::all_of(body.begin(), body.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    // Any all-blank body, the empty one included, becomes {}.
    if (blank) return boost::json::object();
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(body, ec);
    if (ec) throw Error(400, "El cuerpo de la petición no es JSON válido: " + ec.message(), "INVALID_JSON");
    return v;
}

boost::json::object parse_json_object(const Request& req) {
    boost::json::value v = parse_json_body(req);
    if (!v.is_object()) throw Error(400, "El cuerpo de la petición debe ser un objeto JSON", "INVALID_JSON");
    return std::move(v.as_object());
}

}  // namespace zn::http

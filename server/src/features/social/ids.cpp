/*
 * Turns ids from route parameters and JSON fields into positive int64 values, answering 400
 * INVALID_ID when a value present there is not one.
 */
#include "features/social/ids.hpp"

#include <charconv>
#include <string>

#include "http/response.hpp"

namespace zn::features::social {

std::optional<std::int64_t> parse_id(std::string_view text) {
    // Capping at 18 digits keeps every accepted value below INT64_MAX. A 19-digit id is refused
    // even where it would fit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing text such as "42a". v <= 0 refuses "0" and negatives;
    // from_chars itself refuses "+42" and leading spaces.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

namespace {
[[noreturn]] void bad_id(std::string_view what) {
    throw http::Error(400, "El identificador de " + std::string(what) + " no es válido.", "INVALID_ID");
}
}  // namespace

std::int64_t id_param(const http::Request& req, std::string_view name, std::string_view what) {
    const auto id = parse_id(req.param(name));
    if (!id) bad_id(what);
    return *id;
}

std::optional<std::int64_t> id_field(const boost::json::object& body, std::string_view key, std::string_view what) {
    const auto* v = body.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    // Numbers must be positive and, when unsigned, no larger than INT64_MAX.
    if (v->is_int64() && v->as_int64() > 0) return v->as_int64();
    if (v->is_uint64() && v->as_uint64() <= std::uint64_t(INT64_MAX) && v->as_uint64() > 0)
        return std::int64_t(v->as_uint64());
    if (v->is_string())
        if (auto id = parse_id(v->as_string())) return id;
    // Anything else, such as true, 1.5, 0, -3 or "x", is refused.
    bad_id(what);
}

}  // namespace zn::features::social

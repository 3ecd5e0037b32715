/*
 * Turns outside input into ids, counts, flags and texts, answering malformed values with
 * http::Error 400. Every id passes through parse_id, reached directly by path_id and query_int and
 * through id_value by id_field, so path segments, query parameters and JSON strings share one
 * plain-decimal rule. id_value accepts JSON numbers by range and integrality checks instead.
 */
#include "http/params.hpp"

#include <algorithm>
#include <charconv>

#include "http/response.hpp"

namespace zn::http {

std::optional<std::int64_t> parse_id(std::string_view text) {
    // Eighteen digits keep the value below 10^18, under the int64 maximum, so the conversion below
    // cannot overflow; the leading-'0' test rejects both "0" and padded forms such as "007".
    if (text.empty() || text.size() > 18 || text.front() == '0') return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

std::optional<std::int64_t> id_value(const boost::json::value* v) {
    if (!v) return std::nullopt;
    if (v->is_int64() && v->get_int64() > 0) return v->get_int64();
    // Unsigned values are accepted only below 2^62, so the cast to int64 keeps the value.
    if (v->is_uint64() && v->get_uint64() > 0 && v->get_uint64() < (1ull << 62)) return std::int64_t(v->get_uint64());
    // A double counts only if it is at least 1, below 1e15 and equal to its truncation: 42.0 gives
    // 42, while 42.5 and 0.5 give nullopt.
    if (v->is_double() && v->get_double() >= 1 && v->get_double() < 1e15 &&
        v->get_double() == double(std::int64_t(v->get_double())))
        return std::int64_t(v->get_double());
    if (v->is_string()) return parse_id(v->get_string());
    return std::nullopt;
}

namespace {
[[noreturn]] void bad_id(std::string_view what) {
    if (what.empty()) throw Error(400, "Identificador no válido.", "INVALID_ID");
    throw Error(400, "El identificador de " + std::string(what) + " no es válido.", "INVALID_ID");
}
}  // namespace

std::int64_t path_id(const Request& req, std::string_view name, std::string_view what) {
    const auto id = parse_id(req.param(name));
    if (!id) bad_id(what);
    return *id;
}

std::optional<std::int64_t> id_field(const boost::json::object& body, std::string_view key, std::string_view what) {
    const auto* v = body.if_contains(key);
    if (!v || v->is_null()) return std::nullopt;
    if (const auto id = id_value(v)) return id;
    // Present and non-null but not an id: bad_id throws, so no return follows.
    bad_id(what);
}

std::int64_t query_int(const Request& req, std::string_view name, std::int64_t fallback, std::int64_t max) {
    const auto v = req.query_param(name);
    if (!v || v->empty()) return fallback;
    // parse_id rejects "0" for its leading zero, so a zero count is let through here on its own;
    // "00" still fails.
    if (*v == "0") return 0;
    const auto n = parse_id(*v);
    if (!n) throw Error(400, "El parámetro " + std::string(name) + " no es válido.", "INVALID_QUERY");
    // A valid number above max is clamped, not refused: with max 100, "250" gives 100.
    return std::min(*n, max);
}

bool query_flag(const Request& req, std::string_view name) {
    const auto v = req.query_param(name);
    return v && (*v == "true" || *v == "1");
}

std::string trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string body_text(const boost::json::object& body, std::string_view key) {
    const auto* v = body.if_contains(key);
    if (!v || v->is_null()) return {};
    if (!v->is_string())
        throw Error(400, "El campo \"" + std::string(key) + "\" debe ser texto.", "INVALID_FIELD");
    return std::string(v->as_string());
}

std::string text_field(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool flag_field(const boost::json::object& o, std::string_view key, bool fallback) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null()) return fallback;
    if (v->is_bool()) return v->get_bool();
    if (v->is_int64()) return v->get_int64() != 0;
    if (v->is_uint64()) return v->get_uint64() != 0;
    // Strings count as true only as exactly "true" or "1"; "false", "yes" or "TRUE" give false,
    // not the fallback.
    if (v->is_string()) return v->get_string() == "true" || v->get_string() == "1";
    return fallback;
}

}  // namespace zn::http

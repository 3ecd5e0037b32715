/*
 * Accessors of Request: lookups over its headers and its query and route parameters, the bearer
 * token, and reading a body that was written to a file.
 */
#include "http/request.hpp"

#include <boost/beast/core/string.hpp>

#include <fstream>
#include <iterator>
#include <stdexcept>


namespace zn::http {
using boost::beast::iequals;

std::string Request::load_body() const {
    // A body kept in memory is returned as a copy; otherwise the whole file is read in binary
    // mode.
    if (!body_file) return body;
    std::ifstream in(*body_file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the uploaded body " + body_file->string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string_view> Request::header(std::string_view name) const {
    // A linear scan in arrival order, so a repeated header yields its first value.
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return std::string_view(v);
    return std::nullopt;
}

std::optional<std::string_view> Request::query_param(std::string_view name) const {
    auto it = query.find(std::string(name));
    if (it == query.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::string_view Request::param(std::string_view name) const {
    auto it = params.find(std::string(name));
    return it == params.end() ? std::string_view() : std::string_view(it->second);
}

std::optional<std::string_view> Request::bearer_token() const {
    auto auth = header("authorization");
    if (!auth) return std::nullopt;
    std::string_view v = *auth;
    constexpr std::string_view scheme = "bearer ";
    // Requires at least one character after "bearer " and matches the scheme case-insensitively,
    // so "Bearer abc" and "BEARER abc" both give "abc".
    if (v.size() <= scheme.size() || !iequals(v.substr(0, scheme.size()), scheme)) return std::nullopt;
    v.remove_prefix(scheme.size());
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    // A value of only spaces after the scheme gives nullopt rather than an empty token.
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace zn::http

#pragma once
// The router as the features see it: every route a feature adds goes through here, so the server
// can tell which routes and realtime events it handles (listed in --dev at GET /app/api/dev/routes,
// which the authorisation matrix test reads).
#include <string>
#include <utility>
#include <vector>

#include "http/router.hpp"

namespace zn::features {

class RouteTable {
public:
    explicit RouteTable(http::Router& router) : router_(router) {}

    // As http::Router::add.
    void add(std::string method, std::string pattern, http::Handler handler, http::RouteOptions options = {}) {
        routes_.emplace_back(method, pattern);
        router_.add(std::move(method), std::move(pattern), std::move(handler), options);
    }

    // (method, pattern) of every route, in the order added.
    const std::vector<std::pair<std::string, std::string>>& routes() const { return routes_; }

private:
    http::Router& router_;
    std::vector<std::pair<std::string, std::string>> routes_;
};

}  // namespace zn::features

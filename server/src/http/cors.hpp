#pragma once
// Cross-origin rules: which Origin may read answers, and the headers that say so.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request.hpp"

namespace zn::http {

class CorsPolicy {
public:
    // `origins`: exact origins allowed besides the server's own; "*" allows every origin.
    explicit CorsPolicy(std::vector<std::string> origins);

    // True when `origin` may read answers of a server reached as `host` (the Host header).
    bool allows(std::string_view origin, std::string_view host) const;
    // Headers for an answer to `req` (none without an allowed Origin). A preflight answer also
    // lists the allowed methods and echoes the requested headers.
    std::vector<std::pair<std::string, std::string>> headers_for(const Request& req, bool preflight) const;

    static bool is_preflight(const Request& req);

private:
    std::vector<std::string> origins_;
    bool any_ = false;
};

}  // namespace zn::http

/*
 * Decides which origins may read answers and builds the matching Access-Control headers.
 * headers_for calls allows first and returns nothing for a refused origin.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace zn::http {

CorsPolicy::CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {
    any_ = std::find(origins_.begin(), origins_.end(), "*") != origins_.end();
}

bool CorsPolicy::allows(std::string_view origin, std::string_view host) const {
    if (origin.empty()) return false;
    if (any_) return true;
    if (!host.empty()) {
        for (std::string_view scheme : {"http://", "https://"})
            if (origin.size() == scheme.size() + host.size() && origin.substr(0, scheme.size()) == scheme &&
                origin.substr(scheme.size()) == host)
                return true;
    }
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

bool CorsPolicy::is_preflight(const Request& req) {
    return req.method == "OPTIONS" && req.header("access-control-request-method").has_value();
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::headers_for(const Request& req,
                                                                        bool preflight) const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto origin = req.header("origin");
    if (!origin || !allows(*origin, req.header("host").value_or(""))) return out;
    // With "*", the wildcard is sent without credentials. A listed origin is echoed back with
    // credentials allowed, and "Vary: Origin" keeps caches from mixing answers meant for different
    // origins.
    if (any_) {
        out.emplace_back("Access-Control-Allow-Origin", "*");
    } else {
        out.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
        out.emplace_back("Access-Control-Allow-Credentials", "true");
        out.emplace_back("Vary", "Origin");
    }
    if (preflight) {
        out.emplace_back("Access-Control-Allow-Methods", "GET,HEAD,PUT,PATCH,POST,DELETE");
        if (auto h = req.header("access-control-request-headers"))
            out.emplace_back("Access-Control-Allow-Headers", std::string(*h));
        // Browsers may reuse this preflight answer for 600 seconds.
        out.emplace_back("Access-Control-Max-Age", "600");
    }
    return out;
}

}  // namespace zn::http

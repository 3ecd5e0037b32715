/*
 * Reads cluster settings at start-up. It picks the token-signing key from the inline setting or a
 * key file, and refuses a Redis cluster without a shared key. It builds either the Redis-backed or
 * the in-memory rate limiter and the optional cluster adapter. Both factories parse
 * cluster.redis_url on their own, so a malformed URL throws from whichever runs first.
 */
#include "serve/cluster_setup.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "auth/redis_rate_limiter.hpp"
#include "config/log.hpp"

namespace zn::serve {

std::string configured_token_secret(const config::Config& cfg) {
    std::string secret = cfg.text("auth.token_secret");
    const std::string file = cfg.text("auth.token_secret_file");
    // The inline secret wins. The file is read only when the inline value is empty.
    if (secret.empty() && !file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read auth.token_secret_file " + file);
        std::ostringstream text;
        text << in.rdbuf();
        secret = text.str();
        while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
        if (secret.empty()) throw std::runtime_error("auth.token_secret_file " + file + " is empty");
    }
    // This check runs whichever source was tried, so an empty inline value and no file also throw
    // in cluster mode.
    if (secret.empty() && !cfg.text("cluster.redis_url").empty())
        throw std::runtime_error(
            "cluster.redis_url is set but no shared signing key is: every process of a cluster must sign "
            "session tokens with the same key. Set auth.token_secret (or auth.token_secret_file) to the same "
            "secret on every process.");
    return secret;
}

namespace {
std::optional<redis::Address> cluster_address(const config::Config& cfg) {
    const std::string url = cfg.text("cluster.redis_url");
    // An empty URL means a single process; only a non-empty, unparsable one throws.
    if (url.empty()) return std::nullopt;
    const auto address = redis::parse_url(url);
    if (!address) throw std::runtime_error("cluster.redis_url must look like redis://[:PASSWORD@]HOST:PORT");
    return address;
}
}  // namespace

std::unique_ptr<auth::RateLimiter> make_rate_limiter(const config::Config& cfg) {
    const auto address = cluster_address(cfg);
    // Without a cluster, the default limiter keeps its counts inside this process only.
    if (!address) return std::make_unique<auth::RateLimiter>();
    return std::make_unique<auth::RedisRateLimiter>(*address, [](const std::string& l) { log::error(l); });
}

std::unique_ptr<sio::RedisCluster> make_cluster(const config::Config& cfg) {
    const auto address = cluster_address(cfg);
    if (!address) return nullptr;
    // The adapter reports errors through the error log and other messages through the info log.
    return std::make_unique<sio::RedisCluster>(
        *address, sio::RedisCluster::Logs{[](const std::string& l) { log::error(l); },
                                          [](const std::string& l) { log::info(l); }});
}

}  // namespace zn::serve

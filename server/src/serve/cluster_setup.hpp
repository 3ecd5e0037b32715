#pragma once
// What joining a cluster of server processes needs at start-up: the shared signing key (refused
// when a process would only have its own generated one), the Redis cluster adapter and the shared
// rate limits.
#include <memory>
#include <string>
#include <vector>

#include "auth/rate_limiter.hpp"
#include "config/config.hpp"
#include "sio/redis_adapter.hpp"

namespace zn::serve {

// The configured signing key: auth.token_secret, else the content of auth.token_secret_file
// (trailing line breaks removed), else "" (generate one into the data folder). Throws when
// cluster.redis_url is set and no key is configured: processes that each generate their own key
// would reject each other's session tokens.
std::string configured_token_secret(const config::Config& cfg);

// The cluster adapter of cluster.redis_url, or nullptr for a single process. Throws for an
// address that is not redis://...
std::unique_ptr<sio::RedisCluster> make_cluster(const config::Config& cfg);

// Rate limits in Redis for a cluster (every process counts the same hits), else in memory.
std::unique_ptr<auth::RateLimiter> make_rate_limiter(const config::Config& cfg);

}  // namespace zn::serve

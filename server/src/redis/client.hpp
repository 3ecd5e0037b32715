#pragma once
// Redis addresses and blocking hiredis connections, shared by the cluster adapter (sio/redis_link)
// and the shared rate limits (auth/redis_rate_limiter).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct redisContext;
struct redisReply;

namespace zn::redis {

struct Address {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string user;      // ACL user (empty: none)
    std::string password;  // AUTH (empty: none)
};

// redis://[[user]:password@]host[:port][/db]; nullopt when it is not such an address.
std::optional<Address> parse_url(std::string_view url);

struct ContextDeleter {
    void operator()(redisContext* c) const;
};
using Context = std::unique_ptr<redisContext, ContextDeleter>;

struct ReplyDeleter {
    void operator()(redisReply* r) const;
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Connects (2 s timeout, also on every later read and write) and authenticates; nullptr and
// `error` on failure.
Context connect(const Address& address, std::string& error);

// The context's error text, or "connection lost".
std::string error_of(const redisContext* c);

}  // namespace zn::redis

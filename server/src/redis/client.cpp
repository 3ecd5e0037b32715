#include "redis/client.hpp"

#include <hiredis/hiredis.h>

#include <boost/url/parse.hpp>

#include <charconv>

namespace zn::redis {

void ContextDeleter::operator()(redisContext* c) const { redisFree(c); }
void ReplyDeleter::operator()(redisReply* r) const { freeReplyObject(r); }

// Falls back to the fixed text when there is no context or its error string is empty.
std::string error_of(const redisContext* c) { return c && c->errstr[0] ? c->errstr : "connection lost"; }

std::optional<Address> parse_url(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || parsed->scheme() != "redis") return std::nullopt;
    Address a;
    if (!parsed->host().empty()) a.host = parsed->host_address();
    if (parsed->has_port()) {
        const auto port = parsed->port();
        int p = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // The port must be all digits in 1..65535: "0", "65536" and "80x" are refused.
        if (ec != std::errc() || end != port.data() + port.size() || p <= 0 || p > 65535) return std::nullopt;
        a.port = p;
    }
    if (parsed->has_userinfo()) {
        a.user = parsed->user();
        if (parsed->has_password()) a.password = parsed->password();
        else std::swap(a.user, a.password);  // redis://secret@host: the password alone
    }
    return a;
}

Context connect(const Address& a, std::string& error) {
    const timeval timeout{2, 0};
    // hiredis returns null only when it cannot allocate a context. Other failures come back in
    // c->err.
    Context c(redisConnectWithTimeout(a.host.c_str(), a.port, timeout));
    if (!c || c->err) {
        error = c ? c->errstr : "out of memory";
        return nullptr;
    }
    // Applies the same 2 s limit to every later command, so a stalled server fails a call instead
    // of blocking it.
    redisSetTimeout(c.get(), timeout);
    if (!a.password.empty()) {
        // %b sends the bytes with their length, so a password with spaces or NUL bytes goes
        // through as one argument. A user selects the two-argument ACL form of AUTH.
        Reply r(static_cast<redisReply*>(
            a.user.empty() ? redisCommand(c.get(), "AUTH %b", a.password.data(), a.password.size())
                           : redisCommand(c.get(), "AUTH %b %b", a.user.data(), a.user.size(), a.password.data(),
                                          a.password.size())));
        if (!r || r->type == REDIS_REPLY_ERROR) {
            error = r ? std::string(r->str, r->len) : error_of(c.get());
            return nullptr;
        }
    }
    return c;
}

}  // namespace zn::redis

/*
 * Builds the REST guards for signed-in and rate-limited routes. require_auth verifies the bearer
 * token, then compares it with the account's current role and session generation. It reads those
 * through session_account and caches them per database generation, so any database change makes
 * the next request read them again. On success it stores userId and role in the request context
 * before calling the next handler. rate_limit checks the request against per-address and
 * per-e-mail keys in the shared limiter and answers 429 with Retry-After when a key refuses.
 */
#include "features/auth/middleware.hpp"

#include "auth/verified_tokens.hpp"
#include "config/log.hpp"
#include "features/signed_in.hpp"
#include "features/users/validation.hpp"
#include "http/json_body.hpp"
#include "store/generation_cache.hpp"
#include "store/time.hpp"

namespace zn::features::auth {
using http::Error;

// Reads the user row directly; no row, as for a deleted account, gives nullopt, which both
// require_auth and the realtime "authenticate" event turn into a refusal.
std::optional<SessionAccount> session_account(store::Connection& c, std::int64_t user_id) {
    const auto r = c.exec("SELECT role, session_generation FROM users WHERE id = $1", user_id);
    if (r.empty()) return std::nullopt;
    return SessionAccount{r.first().text("role"), r.first().integer("session_generation")};
}

http::Middleware require_auth(const Services& s) {
    // Role and session generation of each user who made a request, valid while the database has
    // not changed.
    auto accounts = std::make_shared<store::GenerationCache<SessionAccount>>();
    // The verifier and the account cache are made once per guard and shared by every request
    // through the lambda's captures; s is captured by reference, so Services must outlive the
    // middleware.
    auto tokens = std::make_shared<zn::auth::VerifiedTokens>(*s.tokens);
    return [&s, accounts, tokens](http::Request& req, const http::Next& next) {
        const auto token = req.bearer_token();
        if (!token || token->empty()) throw Error(401, "Inicia sesión para continuar.", "NO_TOKEN");
        // Token times are compared in seconds, so the millisecond clock is divided by 1000.
        const auto v = tokens->verify(*token, store::now_ms() / 1000);
        if (!v.claims) {
            if (v.error == zn::auth::TokenError::expired)
                throw Error(401, "Tu sesión ha caducado. Inicia sesión de nuevo.", "TOKEN_EXPIRED");
            throw Error(401, "La sesión no es válida. Inicia sesión de nuevo.", "INVALID_TOKEN");
        }
        // The account may be gone, its role may have changed and its password may have changed
        // (which ends every session issued before) since the token was issued.
        const auto id = v.claims->user_id;
        // A cache entry only answers for the generation it was stored under, so after any database
        // change get misses and the row is read again.
        const auto generation = request_generation(s, req);
        auto account = accounts->get(id, generation);
        if (!account) {
            // On a miss a connection is taken just for this read; a missing account is refused
            // with 401 and nothing is cached for it.
            account = store::with_connection(s.db, [&](store::Connection& c) { return session_account(c, id); });
            if (!account) throw Error(401, "La sesión no es válida. Inicia sesión de nuevo.", "INVALID_TOKEN");
            accounts->put(id, generation, *account);
        }
        // A password change moves session_generation on, so a token carrying the older number is
        // refused even though its signature and expiry passed.
        if (account->session_generation != v.claims->session_generation)
            throw Error(401, kSessionEnded, "SESSION_ENDED");
        req.context["userId"] = id;
        req.context["role"] = account->role;
        return next(req);
    };
}

zn::auth::RateRule rate_rule(const config::Config& c, const std::string& name) {
    return {int(c.integer("rate_limit." + name)),
            c.integer("rate_limit." + name.substr(0, name.find("_max")) + "_window_seconds") * 1000};
}

http::Middleware rate_limit(const Services& s, LimitRule rule) {
    return [&s, rule = std::move(rule)](http::Request& req, const http::Next& next) {
        const auto now = store::now_ms();
        std::vector<std::pair<std::string, zn::auth::RateRule>> keys;
        if (rule.per_address.max > 0) keys.emplace_back(rule.action + ":addr:" + req.remote_address, rule.per_address);
        if (rule.per_email.max > 0) {
            // The body is parsed only when a per-e-mail limit is set; a missing or non-string
            // email, or one that normalizes to empty, just adds no e-mail key.
            const auto body = http::parse_json_object(req);
            if (const auto* e = body.if_contains("email"); e && e->is_string()) {
                const std::string email = users::normalize_email(std::string(e->as_string()));
                if (!email.empty()) keys.emplace_back(rule.action + ":email:" + email, rule.per_email);
            }
        }
        // Keys are checked in the order added, address first; the first one whose hit returns
        // false ends the request with 429, and the remaining keys are not hit.
        for (const auto& [key, r] : keys) {
            if (s.limiter->hit(key, r, now)) continue;
            // Rounds the wait up to whole seconds: 1 ms and 1000 ms both give 1 s, 1001 ms gives 2
            // s; the floor of 1 below keeps a zero wait from telling the client to retry at once.
            const auto wait_s = (s.limiter->retry_after_ms(key, r, now) + 999) / 1000;
            log::debug("auth", "rate limit reached: " + key);
            auto res = http::json_error(429,
                                        "Demasiados intentos. Espera " + std::to_string(std::max<std::int64_t>(wait_s, 1)) +
                                            " segundos e inténtalo de nuevo.",
                                        "RATE_LIMITED");
            res.set_header("Retry-After", std::to_string(std::max<std::int64_t>(wait_s, 1)));
            return res;
        }
        return next(req);
    };
}

}  // namespace zn::features::auth

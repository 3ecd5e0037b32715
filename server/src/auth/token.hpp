#pragma once
// Session tokens: JSON Web Tokens signed with HMAC-SHA256 (HS256). The payload carries
// `userId`, `role`, `iat`, `exp` (seconds since the Unix epoch) and `sg`, the user's session
// generation when the token was issued: a password change moves the user's generation on, which
// ends every token issued before it (tokens without `sg` count as generation 0).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn::auth {

struct Claims {
    std::int64_t user_id = 0;
    std::string role;
    std::int64_t issued_at = 0;   // seconds
    std::int64_t expires_at = 0;  // seconds
    std::int64_t session_generation = 0;
};

enum class TokenError { malformed, bad_signature, expired };

class TokenSigner {
public:
    // `key` is the raw secret (at least 32 bytes are expected); `ttl_seconds` the lifetime of new tokens.
    TokenSigner(std::vector<unsigned char> key, std::int64_t ttl_seconds);

    std::string issue(std::int64_t user_id, std::string_view role, std::int64_t now_seconds,
                      std::int64_t session_generation = 0) const;

    // Checks the header (HS256 only), the signature (constant time) and the expiry.
    struct Verified {
        std::optional<Claims> claims;
        TokenError error = TokenError::malformed;
    };
    Verified verify(std::string_view token, std::int64_t now_seconds) const;

    ~TokenSigner();
    TokenSigner(const TokenSigner&) = delete;
    TokenSigner& operator=(const TokenSigner&) = delete;

private:
    std::string sign(std::string_view signing_input) const;
    struct Mac;                  // OpenSSL HMAC-SHA256 context keyed once, copied per signature
    std::unique_ptr<Mac> mac_;
    std::string header_;         // our own encoded header; other headers are parsed and checked
    std::int64_t ttl_;
};

// base64url without padding (RFC 7515 §2).
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace zn::auth

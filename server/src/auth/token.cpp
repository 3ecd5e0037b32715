#include "auth/token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <sodium.h>

#include <boost/json.hpp>

#include <stdexcept>

namespace zn::auth {
namespace json = boost::json;

std::string base64url_encode(std::string_view bytes) {
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(out.size() - 1);  // drop the terminating NUL
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    std::string out(text.size() * 3 / 4 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

// Fetching the algorithm and setting the key cost far more than the HMAC of a short token, and
// the fetch takes process-wide locks: do both once, then copy the keyed context for each signature.
struct TokenSigner::Mac {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* keyed = nullptr;
    ~Mac() {
        EVP_MAC_CTX_free(keyed);
        EVP_MAC_free(mac);
    }
};

TokenSigner::TokenSigner(std::vector<unsigned char> key, std::int64_t ttl_seconds)
    : mac_(std::make_unique<Mac>()), header_(base64url_encode(R"({"alg":"HS256","typ":"JWT"})")), ttl_(ttl_seconds) {
    if (key.empty()) throw std::invalid_argument("token signing key is empty");
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    mac_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    mac_->keyed = mac_->mac ? EVP_MAC_CTX_new(mac_->mac) : nullptr;
    if (!mac_->keyed || !EVP_MAC_init(mac_->keyed, key.data(), key.size(), params))
        throw std::runtime_error("HMAC-SHA256 is not available");
}

TokenSigner::~TokenSigner() = default;

std::string TokenSigner::sign(std::string_view input) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    std::size_t mac_len = 0;
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(mac_->keyed);
    const bool ok = ctx && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(input.data()), input.size()) &&
                    EVP_MAC_final(ctx, mac, &mac_len, sizeof mac);
    EVP_MAC_CTX_free(ctx);
    if (!ok) throw std::runtime_error("HMAC-SHA256 failed");
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(mac), mac_len));
}

std::string TokenSigner::issue(std::int64_t user_id, std::string_view role, std::int64_t now,
                               std::int64_t session_generation) const {
    const std::string& header = header_;
    json::object payload;
    payload["userId"] = user_id;
    payload["role"] = role;
    payload["iat"] = now;
    payload["exp"] = now + ttl_;
    payload["sg"] = session_generation;
    std::string input = header + "." + base64url_encode(json::serialize(payload));
    return input + "." + sign(input);
}

TokenSigner::Verified TokenSigner::verify(std::string_view token, std::int64_t now) const {
    Verified v;
    const auto dot1 = token.find('.');
    const auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) return v;

    // Only HS256 is accepted: a token naming "none" or another algorithm is refused before any check.
    boost::system::error_code ec;
    if (token.substr(0, dot1) != header_) {
        const auto header = base64url_decode(token.substr(0, dot1));
        if (!header) return v;
        const json::value h = json::parse(*header, ec);
        if (ec || !h.is_object()) return v;
        const auto* alg = h.as_object().if_contains("alg");
        if (!alg || !alg->is_string() || alg->as_string() != "HS256") return v;
    }
    const auto payload = base64url_decode(token.substr(dot1 + 1, dot2 - dot1 - 1));
    if (!payload) return v;

    const std::string expected = sign(token.substr(0, dot2));
    const std::string_view given = token.substr(dot2 + 1);
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
        v.error = TokenError::bad_signature;
        return v;
    }

    const json::value p = json::parse(*payload, ec);
    if (ec || !p.is_object()) return v;
    const auto& o = p.as_object();
    const auto* uid = o.if_contains("userId");
    const auto* exp = o.if_contains("exp");
    if (!uid || !uid->is_int64() || !exp || !exp->is_int64()) return v;

    Claims c;
    c.user_id = uid->as_int64();
    c.expires_at = exp->as_int64();
    if (const auto* iat = o.if_contains("iat"); iat && iat->is_int64()) c.issued_at = iat->as_int64();
    if (const auto* role = o.if_contains("role"); role && role->is_string()) c.role = role->as_string();
    if (const auto* sg = o.if_contains("sg"); sg && sg->is_int64()) c.session_generation = sg->as_int64();
    if (c.expires_at <= now) {
        v.error = TokenError::expired;
        return v;
    }
    v.claims = std::move(c);
    return v;
}

}  // namespace zn::auth

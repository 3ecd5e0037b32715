// Password hashes and rule, session tokens, the signing key file and the rate limiter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app_test_support.hpp"
#include "auth/password.hpp"
#include "auth/rate_limiter.hpp"
#include "auth/signing_key.hpp"
#include "auth/token.hpp"
#include "auth/verified_tokens.hpp"

namespace zn::auth {
namespace {

const HashCost kFast{1, 8u << 10};  // the minimum cost: tests check behaviour, not strength

TEST(PasswordRule, NeedsLengthLetterDigitAndSymbol) {
    struct Case {
        const char* password;
        bool ok;
    };
    // Length 8 passes and 7 fails (abcdef1! against abcdef1). An ASCII letter, a digit and a
    // symbol are each required, and ^ does not count as a symbol.
    const Case cases[] = {
        {"abcdefg1!", true},   {"abcdef1!", true},    {"ABCDEF1@", true},  {"1234567a&", true},
        {"abcdef1", false},    {"abcdefg1", false},   {"abcdefg!", false}, {"12345678!", false},
        {"abcdef1^", false},   {"abc1!", false},      {"", false},         {"ñññññ1!a", true},
        {"ññññññ1!", false},  // "ñ" is not an ASCII letter
    };
    for (const auto& c : cases) EXPECT_EQ(password_meets_rule(c.password), c.ok) << c.password;
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
    const std::string h = hash_password("Secreto1!", kFast);
    // Verification is case-sensitive and an empty password fails.
    EXPECT_TRUE(h.starts_with("$argon2id$"));
    EXPECT_TRUE(verify_password("Secreto1!", h));
    EXPECT_FALSE(verify_password("secreto1!", h));
    EXPECT_FALSE(verify_password("", h));
    EXPECT_NE(hash_password("Secreto1!", kFast), h) << "each hash has its own salt";
    // Malformed stored hashes make verify_password return false rather than throw.
    for (const std::string& bad : std::vector<std::string>{"", "plain", "$argon2id$v=19$broken", std::string(200, 'x')})
        EXPECT_FALSE(verify_password("Secreto1!", bad)) << bad;
}

class Tokens : public ::testing::Test {
protected:
    // A 32-byte key filled with one byte; different fills give different keys.
    static std::vector<unsigned char> key(char fill) { return std::vector<unsigned char>(32, (unsigned char)fill); }
    // Tokens signed here expire 3600 after their issue time.
    TokenSigner signer{key('k'), 3600};
    const std::int64_t now = 1'700'000'000;
};

TEST_F(Tokens, IssuedTokenCarriesUserRoleAndExpiry) {
    const auto token = signer.issue(42, "moderator", now);
    const auto v = signer.verify(token, now + 10);
    ASSERT_TRUE(v.claims);
    EXPECT_EQ(v.claims->user_id, 42);
    EXPECT_EQ(v.claims->role, "moderator");
    EXPECT_EQ(v.claims->issued_at, now);
    EXPECT_EQ(v.claims->expires_at, now + 3600);
    // Pages read the payload themselves: it must be plain JSON with these names.
    const auto payload = base64url_decode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1));
    ASSERT_TRUE(payload);
    EXPECT_NE(payload->find("\"userId\":42"), std::string::npos) << *payload;
    EXPECT_NE(payload->find("\"role\":\"moderator\""), std::string::npos) << *payload;
}

TEST_F(Tokens, RefusesExpiredForgedAndMalformedTokens) {
    const auto token = signer.issue(42, "user", now);
    const auto dot1 = token.find('.');
    const auto dot2 = token.rfind('.');
    const std::string header = token.substr(0, dot1);
    const std::string sig = token.substr(dot2 + 1);
    const std::string admin_payload = base64url_encode(R"({"userId":1,"role":"admin","exp":9999999999})");
    const std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");
    std::string flipped = token;
    // Changing the third character of the signature keeps the token well-formed but no longer
    // matching its signature.
    flipped[dot2 + 3] = flipped[dot2 + 3] == 'A' ? 'B' : 'A';

    struct Case {
        std::string name, token;
        std::int64_t at;
        TokenError error;
    };
    // At exactly now + 3600, the issued expires_at, the token already counts as expired. Tokens
    // announcing alg none are malformed, even with the real signature appended, so they never
    // reach signature checking.
    const Case cases[] = {
        {"expired", token, now + 3600, TokenError::expired},
        {"payload swapped", header + "." + admin_payload + "." + sig, now, TokenError::bad_signature},
        {"signature changed", flipped, now, TokenError::bad_signature},
        {"signed with another key", TokenSigner(key('x'), 3600).issue(42, "user", now), now, TokenError::bad_signature},
        {"alg none", none_header + "." + admin_payload + ".", now, TokenError::malformed},
        {"alg none, signature kept", none_header + "." + admin_payload + "." + sig, now, TokenError::malformed},
        {"two parts", header + "." + admin_payload, now, TokenError::malformed},
        {"four parts", token + ".x", now, TokenError::malformed},
        {"not base64", "%%%.%%%.%%%", now, TokenError::malformed},
        {"empty", "", now, TokenError::malformed},
    };
    for (const auto& c : cases) {
        const auto v = signer.verify(c.token, c.at);
        EXPECT_FALSE(v.claims) << c.name;
        EXPECT_EQ(v.error, c.error) << c.name;
    }
}

TEST_F(Tokens, RememberedTokensStillExpireAndForgeriesAreNeverRemembered) {
    // The second argument bounds how many verified tokens the cache holds.
    VerifiedTokens cache(signer, 2);
    const auto token = signer.issue(7, "user", now);
    ASSERT_TRUE(cache.verify(token, now).claims);
    EXPECT_EQ(cache.verify(token, now + 1).claims->user_id, 7);
    // A remembered token still expires at now + 3600.
    EXPECT_EQ(cache.verify(token, now + 3600).error, TokenError::expired);
    std::string forged = token;
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(cache.verify(forged, now).error, TokenError::bad_signature);
    // The second attempt returns bad_signature again, so the forgery was not stored as valid.
    EXPECT_EQ(cache.verify(forged, now).error, TokenError::bad_signature);
    // Five new tokens through a cache bounded at 2 all verify.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cache.verify(signer.issue(100 + i, "user", now), now).claims) << "bounded, still right";
}

TEST(Base64Url, RoundTripsEveryByteWithoutPadding) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    const auto enc = base64url_encode(all);
    EXPECT_EQ(enc.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(base64url_decode(enc), all);
    // + and / belong to standard base64, not base64url, so decoding them fails.
    EXPECT_EQ(base64url_decode("a+b/"), std::nullopt);
}

TEST(SigningKey, CreatedOncePrivatelyAndReused) {
    zn::testing::TempDir dir;
    // With no configured secret, a 32-byte key is generated and written to kSigningKeyFile with
    // mode 0600, owner read and write only.
    const auto k1 = load_or_create_signing_key(dir.path(), "");
    EXPECT_EQ(k1.size(), 32u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(kSigningKeyFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(load_or_create_signing_key(dir.path(), ""), k1) << "a restart keeps the sessions valid";

    // A configured secret is used byte for byte in place of the file, and "short" is refused with
    // runtime_error.
    const auto configured = load_or_create_signing_key(dir.path(), "a-configured-secret-value");
    EXPECT_EQ(std::string(configured.begin(), configured.end()), "a-configured-secret-value");
    EXPECT_THROW(load_or_create_signing_key(dir.path(), "short"), std::runtime_error);

    // Truncating the file to three bytes makes the next load throw instead of generating a new
    // key.
    std::ofstream(dir.file(kSigningKeyFile), std::ios::trunc) << "cut";
    EXPECT_THROW(load_or_create_signing_key(dir.path(), ""), std::runtime_error) << "a damaged key is not replaced silently";
}

TEST(RateLimiter, SlidingWindowPerKey) {
    RateLimiter rl;
    // At most 3 hits per key within any 1000 ms window.
    const RateRule rule{3, 1000};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rl.hit("a", rule, 100 + i));
    EXPECT_FALSE(rl.hit("a", rule, 500));
    EXPECT_TRUE(rl.hit("b", rule, 500)) << "keys are independent";
    // The oldest counted hit, at 100, leaves the window at 1100, which is 600 ms after 500.
    EXPECT_EQ(rl.retry_after_ms("a", rule, 500), 600);
    EXPECT_FALSE(rl.hit("a", rule, 1099)) << "the first hit is still inside the window";
    // At 1100 the window holds only the hits at 101 and 102, so this one fits; had the refused
    // hits at 500 and 1099 been recorded it would be refused, so refused hits are not counted.
    EXPECT_TRUE(rl.hit("a", rule, 1100));
    // 101, 102 and 1100 now fill the window again.
    EXPECT_FALSE(rl.hit("a", rule, 1100));
    EXPECT_TRUE(rl.hit("c", RateRule{0, 1000}, 0)) << "max 0 means no limit";
    // A key never hit has nothing to wait for.
    EXPECT_EQ(rl.retry_after_ms("unknown", rule, 0), 0);
}

}  // namespace
}  // namespace zn::auth

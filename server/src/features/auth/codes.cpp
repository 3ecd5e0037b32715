/*
 * Manages one-time mailed codes. issue_code stores only a hash of each code, bound to the address
 * and purpose, after deleting earlier codes for that pair and any expired rows. check_code looks
 * at the newest code for the pair, deletes it when expired or when attempts run out, and otherwise
 * counts a wrong attempt. consume_code deletes the row after use, and its row count tells a caller
 * whether it was first.
 */
#include "features/auth/codes.hpp"

#include <sodium.h>

#include <cstdio>

namespace zn::features::auth {
namespace {

// This name is both stored in the purpose column and mixed into the hash.
std::string_view purpose_name(CodePurpose p) { return p == CodePurpose::registration ? "register" : "reset"; }

// An unkeyed 32-byte BLAKE2b hash of "email\npurpose\ncode", returned as 64 hex characters.
std::string code_hash(std::string_view email_norm, CodePurpose purpose, std::string_view code) {
    // Bound to the address and the purpose, so that a code for one never works for the other.
    std::string input(email_norm);
    input += '\n';
    input += purpose_name(purpose);
    input += '\n';
    input += code;
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr,
                       0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

}  // namespace

std::vector<store::Migration> code_migrations() {
    return {{"auth/0001_codes", R"sql(
CREATE TABLE verification_codes (
    id {{ID}},
    email_norm TEXT NOT NULL,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    expires_at BIGINT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX verification_codes_lookup ON verification_codes (email_norm, purpose);
)sql"}};
}

std::string issue_code(store::Connection& c, std::string_view email_norm, CodePurpose purpose,
                       const CodeRules& rules, std::int64_t now) {
    // libsodium is started here before any random bytes are drawn.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    char code[8];
    // A uniform number from 0 to 999999, zero-padded to 6 digits: 42 becomes "000042". The 8-byte
    // buffer holds the 6 digits plus the NUL.
    std::snprintf(code, sizeof code, "%06u", randombytes_uniform(1'000'000));
    // Each new code replaces older ones for the same address and purpose. Expired codes of every
    // address are swept at the same time.
    c.exec("DELETE FROM verification_codes WHERE (email_norm = $1 AND purpose = $2) OR expires_at <= $3",
           email_norm, purpose_name(purpose), now);
    c.exec("INSERT INTO verification_codes (email_norm, purpose, code_hash, expires_at, created_at) "
           "VALUES ($1, $2, $3, $4, $5)",
           email_norm, purpose_name(purpose), code_hash(email_norm, purpose, code), now + rules.ttl_ms, now);
    return code;
}

CodeCheck check_code(store::Connection& c, std::string_view email_norm, CodePurpose purpose, std::string_view code,
                     const CodeRules& rules, std::int64_t now, std::int64_t* row_id) {
    // The newest row by id; the delete in issue_code normally leaves only one.
    auto r = c.exec("SELECT id, code_hash, attempts, expires_at FROM verification_codes "
                    "WHERE email_norm = $1 AND purpose = $2 ORDER BY id DESC LIMIT 1",
                    email_norm, purpose_name(purpose));
    if (r.empty()) return CodeCheck::missing_or_expired;
    const auto& row = r.first();
    const auto id = row.integer("id");
    // An expired row is deleted so that later checks also report it as missing.
    if (row.integer("expires_at") <= now) {
        c.exec("DELETE FROM verification_codes WHERE id = $1", id);
        return CodeCheck::missing_or_expired;
    }
    const std::string expected = row.text("code_hash");
    const std::string given = code_hash(email_norm, purpose, code);
    // The comparison runs in constant time over the shorter length, and the size check then
    // requires both lengths to match.
    if (sodium_memcmp(expected.data(), given.data(), std::min(expected.size(), given.size())) == 0 &&
        expected.size() == given.size()) {
        if (row_id) *row_id = id;
        return CodeCheck::ok;
    }
    // With max_attempts 5, wrong entries one to four raise the stored count from 0 to 4. The fifth
    // sees 4 + 1 >= 5 and deletes the code.
    if (row.integer("attempts") + 1 >= rules.max_attempts) {
        c.exec("DELETE FROM verification_codes WHERE id = $1", id);
        return CodeCheck::exhausted;
    }
    c.exec("UPDATE verification_codes SET attempts = attempts + 1 WHERE id = $1", id);
    return CodeCheck::wrong;
}

bool consume_code(store::Connection& c, std::int64_t row_id) {
    // Exactly one deleted row means this caller consumed the code. A second consumer of the same
    // row gets false.
    return c.exec("DELETE FROM verification_codes WHERE id = $1", row_id).changes == 1;
}

}  // namespace zn::features::auth

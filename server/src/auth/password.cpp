/*
 * Hashes and checks passwords in libsodium's argon2id string form and applies the password rule.
 * hash_password and verify_password both call ensure_sodium first. Its function-local static runs
 * sodium_init a single time under C++ static initialization and throws if libsodium fails to
 * start.
 */
#include "auth/password.hpp"

#include <sodium.h>

#include <stdexcept>

namespace zn::auth {
namespace {
struct SodiumInit {
    SodiumInit() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    }
};
void ensure_sodium() { static SodiumInit once; }
}  // namespace

std::string hash_password(std::string_view password, const HashCost& cost) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    // Costs below libsodium's minimums are raised to those minimums rather than rejected, so a
    // zero HashCost still produces a valid hash.
    const std::uint64_t ops = cost.opslimit < crypto_pwhash_OPSLIMIT_MIN ? crypto_pwhash_OPSLIMIT_MIN : cost.opslimit;
    const std::size_t mem =
        cost.memlimit_bytes < crypto_pwhash_MEMLIMIT_MIN ? crypto_pwhash_MEMLIMIT_MIN : cost.memlimit_bytes;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verify_password(std::string_view password, const std::string& stored) {
    ensure_sodium();
    // hash_password's output, including its terminating NUL, fits in crypto_pwhash_STRBYTES. A
    // stored text that long or longer is refused before libsodium parses it.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool password_meets_rule(std::string_view password) {
    bool letter = false, digit = false, symbol = false;
    for (char c : password) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
        else if (c >= '0' && c <= '9') digit = true;
        else if (std::string_view("@$!%*#?&").find(c) != std::string_view::npos) symbol = true;
    }
    // Characters, not bytes: count UTF-8 lead bytes so "ñ" counts once.
    std::size_t chars = 0;
    // Example: "Año1234!" is 9 bytes, because ñ takes two. Only 8 bytes are not continuation
    // bytes, so it counts as 8 characters and passes. The ñ bytes match none of the class checks
    // above.
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80) ++chars;
    return chars >= 8 && letter && digit && symbol;
}

}  // namespace zn::auth

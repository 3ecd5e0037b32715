/*
 * Encodes bytes from libsodium's randombytes_buf as hex.
 */
#include "auth/random.hpp"

#include <sodium.h>

#include <vector>

namespace zn::auth {

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex writes a terminating NUL, which needs the extra byte that pop_back then
    // removes.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

}  // namespace zn::auth

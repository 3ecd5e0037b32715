/*
 * Makes a session id from 15 OpenSSL random bytes, which encode to exactly 20 base64 characters
 * with no padding. '+' and '/' are then replaced so the id can go into a URL unescaped. It throws
 * when no random bytes can be had.
 */
#include "eio/ids.hpp"

#include <openssl/rand.h>

#include <stdexcept>

#include "eio/base64.hpp"

namespace zn::eio {

std::string random_id() {
    unsigned char bytes[15];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes available");
    std::string id = base64_encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    for (auto& c : id) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return id;
}

}  // namespace zn::eio

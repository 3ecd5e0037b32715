/*
 * Encodes and decodes standard padded base64 with OpenSSL's block functions. Decoding first checks
 * that the text is strictly canonical, because the library call accepts more than that.
 */
#include "eio/base64.hpp"

#include <openssl/evp.h>

namespace zn::eio {

std::string base64_encode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 5 bytes give 4 * ((5 + 2) / 3) = 8
    // characters, padding included.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // EVP_DecodeBlock skips surrounding blanks and accepts '=' mid-text; keep the alphabet strict.
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        // A letter after any '=' fails here, so padding can only end the text.
        if (alpha && padding == 0) continue;
        // '=' is accepted only in the last two positions: "QQ==" counts 2, while "Q===" fails at
        // index 1.
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
            continue;
        }
        return std::nullopt;
    }
    std::string out(3 * (text.size() / 4), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock returns 3 bytes per group even when it is padded, so the padding count is
    // taken off: "QQ==" gives 3 - 2 = 1 byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace zn::eio

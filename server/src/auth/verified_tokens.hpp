#pragma once
// Remembers tokens that passed verification, so that a session's every request does not pay the
// HMAC and the JSON parse again. Only exact strings that verified are kept; their expiry is still
// checked on every use. Thread-safe, bounded.
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "auth/token.hpp"

namespace zn::auth {

class VerifiedTokens {
public:
    explicit VerifiedTokens(const TokenSigner& signer, std::size_t max_entries = 50'000)
        : signer_(signer), max_(max_entries) {}

    TokenSigner::Verified verify(std::string_view token, std::int64_t now_seconds);

private:
    const TokenSigner& signer_;
    std::size_t max_;
    std::shared_mutex mu_;
    std::unordered_map<std::string, Claims> known_;
};

}  // namespace zn::auth

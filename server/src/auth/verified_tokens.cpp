#include "auth/verified_tokens.hpp"

#include <mutex>

namespace zn::auth {

TokenSigner::Verified VerifiedTokens::verify(std::string_view token, std::int64_t now) {
    {
        std::shared_lock lock(mu_);
        if (auto it = known_.find(std::string(token)); it != known_.end()) {
            TokenSigner::Verified v;
            if (it->second.expires_at <= now) v.error = TokenError::expired;
            else v.claims = it->second;
            return v;
        }
    }
    auto v = signer_.verify(token, now);
    if (v.claims) {
        std::unique_lock lock(mu_);
        if (known_.size() >= max_) known_.clear();
        known_.emplace(std::string(token), *v.claims);
    }
    return v;
}

}  // namespace zn::auth

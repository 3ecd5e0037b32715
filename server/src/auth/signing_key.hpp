#pragma once
// The token signing key: taken from the setting when given, else read from DATA/token-signing.key,
// which is created with 32 random bytes and permissions 0600 on first start. The key is never logged.
#include <string>
#include <vector>

namespace zn::auth {

inline constexpr const char* kSigningKeyFile = "token-signing.key";

// `configured` is the auth.token_secret setting (empty = use the file).
std::vector<unsigned char> load_or_create_signing_key(const std::string& data_dir, const std::string& configured);

}  // namespace zn::auth

#pragma once
// Password hashes (argon2id through libsodium, stored in its self-describing "$argon2id$..." text
// form) and the password rule every new password must meet.
#include <cstdint>
#include <string>
#include <string_view>

namespace zn::auth {

struct HashCost {
    std::uint64_t opslimit = 2;          // libsodium's interactive level
    std::size_t memlimit_bytes = 64u << 20;
};

// Throws std::runtime_error only when the machine cannot provide the memory.
std::string hash_password(std::string_view password, const HashCost& cost);
// True when `password` matches `stored`; false for any malformed stored text.
bool verify_password(std::string_view password, const std::string& stored);

// At least 8 characters, an ASCII letter, a digit and one of @ $ ! % * # ? &.
bool password_meets_rule(std::string_view password);
// The same rule as a sentence for error messages.
inline constexpr std::string_view kPasswordRuleText =
    "La contraseña debe tener al menos 8 caracteres, una letra, un número y un símbolo (@$!%*#?&).";

}  // namespace zn::auth

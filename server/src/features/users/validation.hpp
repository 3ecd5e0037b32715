#pragma once
// Checks of account fields shared by registration, sign-in and the operator commands.
#include <string>
#include <string_view>

namespace zn::features::users {

// Trimmed and lower-cased: the form in which e-mail addresses are compared and stored for lookup.
std::string normalize_email(std::string_view email);
// A plausible address: one "@", a non-empty local part, a domain with a dot, no spaces or
// control characters, at most 254 bytes. (Delivery is what really proves it.)
bool valid_email(std::string_view normalized);

// 3 to 30 characters of valid UTF-8: letters, digits, "_", ".", "-" and inner single spaces; no
// invisible or format character (names.hpp).
bool valid_username(std::string_view username);
// Lower-cased ASCII letters: usernames are unique regardless of case.
std::string normalize_username(std::string_view username);

// "user", "admin", "moderator" or "mod".
bool valid_role(std::string_view role);
bool is_staff_role(std::string_view role);

}  // namespace zn::features::users

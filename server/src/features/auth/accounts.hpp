#pragma once
// Account flows: registration with a mailed code, sign-in, forgotten password and reset.
// Each function validates its input, throws http::Error with a Spanish `message` for the user,
// and returns the JSON fields of a successful answer.
#include <boost/json/object.hpp>

#include <string>

#include "features/services.hpp"

namespace zn::features::auth {

// Mails a registration code; the owner of an address that already has an account gets a notice
// instead. The answer is the same for both.
boost::json::object send_verification(const Services& s, const std::string& email);

struct Registration {
    std::string email, password, code, username, accepted_terms_at;
};
// Creates the account and signs it in: {token, userId}.
boost::json::object register_account(const Services& s, const Registration& r);

// {token, userId}; a suspended account gets the 403 "BANNED" error carrying a fresh `token`.
boost::json::object login(const Services& s, const std::string& email, const std::string& password);

// Mails a reset code when the address has an account; the answer is the same either way.
boost::json::object forgot_password(const Services& s, const std::string& email);

// Sets the new password and ends every earlier session of the account (its tokens answer 401);
// `user_id`, when given, receives the account's id.
boost::json::object reset_password(const Services& s, const std::string& email, const std::string& code,
                                   const std::string& new_password, std::int64_t* user_id = nullptr);

// Creates an account without a code (operator command). Returns the new id.
std::int64_t create_account(const Services& s, const std::string& email, const std::string& username,
                            const std::string& password, const std::string& role);

}  // namespace zn::features::auth

#pragma once
// User accounts: the table, creation with the uniqueness rules, lookups and the user record
// answered by /api/user/me.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::users {

std::vector<store::Migration> migrations();

inline constexpr const char* kDefaultAvatar = "/uploads/avatars/default-avatar.png";

struct NewUser {
    std::string email;     // as typed; stored trimmed, compared lower-cased
    std::string username;
    std::string password_hash;
    std::string role = "user";
    std::optional<std::int64_t> accepted_terms_at;  // ms
};

// Inserts the user; throws http::Error 409 naming the e-mail or the username when taken, 400 for
// invalid fields. Returns the new id.
std::int64_t create_user(store::Connection& c, const NewUser& user);

// Throws http::Error 409 when the e-mail or the username is already taken (checks only).
void ensure_available(store::Connection& c, std::string_view email, std::string_view username);
// The username part of ensure_available: 409 USERNAME_TAKEN for the same name in another case,
// USERNAME_CONFUSABLE for a name that looks like an existing one (names.hpp).
void ensure_username_available(store::Connection& c, std::string_view username);
// Gives the users stored before skeletons were kept theirs (run at start-up).
void fill_missing_skeletons(store::Connection& c);

std::optional<store::Row> find_by_id(store::Connection& c, std::int64_t id);
std::optional<store::Row> find_by_email(store::Connection& c, std::string_view email);
// "42" is an id, anything else an e-mail address. Throws http::Error 404 when there is no such user.
store::Row resolve(store::Connection& c, std::string_view id_or_email);

void set_role(store::Connection& c, std::int64_t id, std::string_view role);
// Also ends every session of the user issued before (their tokens carry an older generation).
void set_password_hash(store::Connection& c, std::int64_t id, const std::string& hash);

// The record of /api/user/me: every field the pages read, objects decoded from their JSON text.
boost::json::object user_record(const store::Row& row);

// Percent towards the next level (0-100).
std::int64_t level_progress(std::int64_t level, std::int64_t xp);

}  // namespace zn::features::users

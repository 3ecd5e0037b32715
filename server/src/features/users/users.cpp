/*
 * Keeps the users table: its migrations, account creation under the uniqueness rules, lookups,
 * role and password updates, and the JSON record built from a row. create_user validates and
 * normalizes the fields, checks them with ensure_available and inserts; when a unique constraint
 * fires, it runs the same checks again. Each name and address is stored in three forms: email_norm
 * and username_norm carry UNIQUE constraints, while username_skeleton is only indexed and is
 * compared by query.
 */
#include "features/users/users.hpp"

#include <boost/json.hpp>

#include <algorithm>

#include "features/users/levels.hpp"
#include "features/users/names.hpp"
#include "features/users/validation.hpp"
#include "http/response.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::users {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // Migrations are named and applied in list order; 0003 gives every existing row an empty
    // skeleton, which fill_missing_skeletons replaces later.
    return {{"users/0001_create", R"sql(
CREATE TABLE users (
    id {{ID}},
    email TEXT NOT NULL,
    email_norm TEXT NOT NULL UNIQUE,
    username TEXT NOT NULL,
    username_norm TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'user',
    profile_pic_url TEXT NOT NULL DEFAULT '/uploads/avatars/default-avatar.png',
    cover_pic_url TEXT NOT NULL DEFAULT '',
    bio_bg_url TEXT NOT NULL DEFAULT '',
    bio TEXT NOT NULL DEFAULT '',
    coins BIGINT NOT NULL DEFAULT 0,
    level INTEGER NOT NULL DEFAULT 1,
    xp BIGINT NOT NULL DEFAULT 0,
    age INTEGER,
    gender TEXT,
    social_links TEXT NOT NULL DEFAULT '{}',
    profile_music TEXT,
    equipped_frame TEXT NOT NULL DEFAULT '',
    accepted_terms_at BIGINT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE INDEX users_role ON users (role);
)sql"},
            // Moves on at every password change; tokens carry the generation they were issued in.
            {"users/0002_session_generation",
             "ALTER TABLE users ADD COLUMN session_generation BIGINT NOT NULL DEFAULT 0;"},
            // The confusable skeleton of the name (names.hpp); rows from before are filled at start-up
            // (fill_missing_skeletons).
            {"users/0003_username_skeleton", R"sql(
ALTER TABLE users ADD COLUMN username_skeleton TEXT NOT NULL DEFAULT '';
CREATE INDEX users_username_skeleton ON users (username_skeleton);
)sql"}};
}

void ensure_available(store::Connection& c, std::string_view email, std::string_view username) {
    if (!c.exec("SELECT 1 FROM users WHERE email_norm = $1", normalize_email(email)).empty())
        throw http::Error(409, "Este correo ya está registrado.", "EMAIL_TAKEN");
    ensure_username_available(c, username);
}

void ensure_username_available(store::Connection& c, std::string_view username) {
    // The name is trimmed here as well, so callers may pass it as typed and still match what
    // create_user stores.
    const std::string name = http::trim(username);
    // Two checks in turn: the ASCII-lowercased name catches a difference only in case, then the
    // skeleton catches look-alikes such as "paypaI" against "paypal".
    if (!c.exec("SELECT 1 FROM users WHERE username_norm = $1", normalize_username(name)).empty())
        throw http::Error(409, "Ese nombre de usuario ya está en uso.", "USERNAME_TAKEN");
    if (!c.exec("SELECT 1 FROM users WHERE username_skeleton = $1", username_skeleton(name)).empty())
        throw http::Error(409, "Ese nombre de usuario se parece demasiado a otro que ya existe.", "USERNAME_CONFUSABLE");
}

void fill_missing_skeletons(store::Connection& c) {
    // Only rows that still hold the migration's empty default are selected, so rows already filled
    // are left alone at each start-up.
    for (const auto& r : c.exec("SELECT id, username FROM users WHERE username_skeleton = ''").rows)
        c.exec("UPDATE users SET username_skeleton = $1 WHERE id = $2", username_skeleton(r.text("username")),
               r.integer("id"));
}

std::int64_t create_user(store::Connection& c, const NewUser& u) {
    // The address is validated and compared in its trimmed lower-case form, while the trimmed text
    // as typed goes into the email column.
    const std::string email = normalize_email(u.email);
    const std::string username = http::trim(u.username);
    if (!valid_email(email)) throw http::Error(400, "El correo no es válido.", "INVALID_EMAIL");
    if (!valid_username(username))
        throw http::Error(400,
                          "El nombre de usuario debe tener entre 3 y 30 caracteres: letras, números, "
                          "espacios sueltos, \"_\", \".\" o \"-\".",
                          "INVALID_USERNAME");
    if (!valid_role(u.role)) throw http::Error(400, "Rol desconocido: " + u.role, "INVALID_ROLE");
    // Checking before the insert lets the caller get a 409 that names the clash, rather than a
    // database error.
    ensure_available(c, email, username);
    const auto now = store::now_ms();
    try {
        // $9 fills both created_at and updated_at with the same timestamp.
        return c
            .exec("INSERT INTO users (email, email_norm, username, username_norm, username_skeleton, password_hash, "
                  "role, accepted_terms_at, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9) "
                  "RETURNING id",
                  http::trim(u.email), email, username, normalize_username(username), username_skeleton(username),
                  u.password_hash, u.role, u.accepted_terms_at, now)
            .first()
            .integer("id");
    } catch (const store::Error& e) {
        // Another request took the address or the name between the check and the insert.
        if (e.constraint()) ensure_available(c, email, username);
        // Reached when the error was not a constraint, or when the second check found no clash:
        // the original store error goes to the caller unchanged.
        throw;
    }
}

std::optional<store::Row> find_by_id(store::Connection& c, std::int64_t id) {
    // Returns the whole row with every column, or nullopt when no id matches.
    auto r = c.exec("SELECT * FROM users WHERE id = $1", id);
    if (r.empty()) return std::nullopt;
    return r.rows.front();
}

std::optional<store::Row> find_by_email(store::Connection& c, std::string_view email) {
    auto r = c.exec("SELECT * FROM users WHERE email_norm = $1", normalize_email(email));
    if (r.empty()) return std::nullopt;
    return r.rows.front();
}

store::Row resolve(store::Connection& c, std::string_view id_or_email) {
    const std::string key = http::trim(id_or_email);
    std::optional<store::Row> row;
    // An all-digit key of at most 18 digits is read as an id, and 18 digits always fit an int64,
    // so std::stoll cannot go out of range. "0042" finds id 42. Longer digit strings and any other
    // key are looked up as e-mail addresses.
    if (!key.empty() && std::all_of(key.begin(), key.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
        key.size() < 19)
        row = find_by_id(c, std::stoll(key));
    else
        row = find_by_email(c, key);
    if (!row) throw http::Error(404, "No existe ningún usuario \"" + key + "\".", "USER_NOT_FOUND");
    return *row;
}

void set_role(store::Connection& c, std::int64_t id, std::string_view role) {
    if (!valid_role(role))
        throw http::Error(400, "Rol desconocido: " + std::string(role) + " (user, admin, moderator o mod).",
                          "INVALID_ROLE");
    c.exec("UPDATE users SET role = $1, updated_at = $2 WHERE id = $3", role, store::now_ms(), id);
}

void set_password_hash(store::Connection& c, std::int64_t id, const std::string& hash) {
    // session_generation is raised in the same statement as the hash, so tokens issued before the
    // change carry an older generation than the row.
    c.exec("UPDATE users SET password_hash = $1, session_generation = session_generation + 1, updated_at = $2 "
           "WHERE id = $3",
           hash, store::now_ms(), id);
}

std::int64_t level_progress(std::int64_t, std::int64_t xp) {
    // `xp` is the total gathered; the level follows from it (levels.hpp).
    return level_percent(xp);
}

namespace {
json::value json_text_or(const std::optional<std::string>& text, json::value fallback) {
    // Missing, empty or unparsable text all give the fallback, so one bad stored value does not
    // fail the whole record.
    if (!text || text->empty()) return fallback;
    boost::system::error_code ec;
    json::value v = json::parse(*text, ec);
    return ec ? fallback : v;
}
}  // namespace

json::object user_record(const store::Row& r) {
    json::object o;
    const auto id = r.integer("id");
    o["userId"] = id;
    o["id"] = id;
    o["username"] = r.text("username");
    o["email"] = r.text("email");
    o["profile_pic_url"] = r.text("profile_pic_url");
    o["cover_pic_url"] = r.text("cover_pic_url");
    o["bio_bg_url"] = r.text("bio_bg_url");
    o["bio"] = r.text("bio");
    o["role"] = r.text("role");
    o["coins"] = r.integer("coins");
    o["level"] = r.integer("level");
    o["xp"] = r.integer("xp");
    // Progress is worked out from the total xp alone, because level_progress ignores its level
    // argument.
    o["progress"] = level_progress(r.integer("level"), r.integer("xp"));
    if (auto age = r.opt_integer("age")) o["age"] = *age;
    else o["age"] = nullptr;
    if (auto g = r.opt_text("gender")) o["gender"] = *g;
    else o["gender"] = nullptr;
    // social_links falls back to an empty object and profile_music to null when the stored text is
    // absent or not valid JSON.
    o["social_links"] = json_text_or(r.opt_text("social_links"), json::object{});
    o["profile_music"] = json_text_or(r.opt_text("profile_music"), nullptr);
    o["equipped_frame"] = r.text("equipped_frame");
    // Timestamps are stored as milliseconds and sent as ISO 8601 text.
    if (auto t = r.opt_integer("accepted_terms_at")) o["acceptedTermsAt"] = store::iso8601(*t);
    else o["acceptedTermsAt"] = nullptr;
    o["created_at"] = store::iso8601(r.integer("created_at"));
    return o;
}

}  // namespace zn::features::users

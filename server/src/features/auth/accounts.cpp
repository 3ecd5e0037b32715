/*
 * Runs the account flows: registration with a mailed code, sign-in, forgotten password, reset, and
 * account creation by an operator. Each flow validates its input, does its database work in short
 * with_read/with_write transactions and hashes passwords outside them. Registration and reset
 * first check the code through verify_code, whose wrong-attempt count is committed, and then
 * consume the code in the same write transaction that creates the user or sets the password.
 * send_verification, forgot_password and login answer alike whether or not an address has an
 * account.
 */
#include "features/auth/accounts.hpp"

#include "auth/password.hpp"
#include "config/log.hpp"
#include "features/auth/codes.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/users/users.hpp"
#include "features/users/validation.hpp"
#include "http/response.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::auth {
namespace json = boost::json;
using http::Error;

namespace {

constexpr const char* kBadCode = "El código no es válido o ha caducado. Pide uno nuevo si hace falta.";
constexpr const char* kBadLogin = "Correo o contraseña incorrectos.";

// The TTL setting is in minutes and CodeRules wants milliseconds: 10 minutes becomes 600000.
CodeRules code_rules(const Services& s) {
    return {s.config.integer("auth.code_ttl_minutes") * 60'000, int(s.config.integer("auth.code_max_attempts"))};
}

// The address is normalised before validation, so input that normalises to nothing gets
// EMAIL_REQUIRED rather than INVALID_EMAIL.
std::string checked_email(const std::string& email) {
    const std::string e = users::normalize_email(email);
    if (e.empty()) throw Error(400, "Ingresa tu correo.", "EMAIL_REQUIRED");
    if (!users::valid_email(e)) throw Error(400, "El correo no es válido.", "INVALID_EMAIL");
    return e;
}

void check_password_rule(const std::string& password) {
    if (!zn::auth::password_meets_rule(password))
        throw Error(400, std::string(zn::auth::kPasswordRuleText), "WEAK_PASSWORD");
}

// Without a mailer the call fails with 503 before building anything. A send failure is logged with
// its detail and replaced by a generic 503 for the user.
void send_mail(const Services& s, const std::string& to, const std::string& subject, const std::string& text,
               const std::string& code) {
    if (!s.mailer) throw Error(503, "El envío de correo no está disponible.", "MAIL_UNAVAILABLE");
    mail::Mail m;
    m.to = to;
    m.subject = subject;
    m.code = code;
    m.text = text;
    try {
        s.mailer->send(m);
    } catch (const std::exception& e) {
        log::error(std::string("[Mail] ❌ ") + e.what());
        throw Error(503, "No se pudo enviar el correo. Inténtalo más tarde.", "MAIL_FAILED");
    }
}

void mail_code(const Services& s, const std::string& to, const std::string& subject, const std::string& intro,
               const std::string& code) {
    // The code sits on its own indented line, and the stated lifetime comes from the same setting
    // code_rules uses.
    send_mail(s, to, subject,
              intro + "\n\n    " + code + "\n\nEl código caduca en " +
                  std::to_string(s.config.integer("auth.code_ttl_minutes")) +
                  " minutos. Si no lo pediste, ignora este correo.\n\n— Zephyrnest",
              code);
}

// The code must match before anything else happens; a wrong entry is committed as an attempt.
std::int64_t verify_code(const Services& s, const std::string& email, CodePurpose purpose, const std::string& code,
                         bool reveal_attempts) {
    std::int64_t row = 0;
    // A write transaction, because a wrong code increments or deletes the row. That change is
    // committed before the error is thrown below.
    const auto result = store::with_write(s.db, [&](store::Connection& c) {
        return check_code(c, email, purpose, http::trim(code), code_rules(s), store::now_ms(), &row);
    });
    // Only registration says that the attempts ran out; reset passes false, so an exhausted code
    // looks like any wrong code.
    if (result == CodeCheck::exhausted && reveal_attempts)
        throw Error(400, "Demasiados intentos fallidos. Pide un código nuevo.", "CODE_EXHAUSTED");
    if (result != CodeCheck::ok) throw Error(400, kBadCode, "INVALID_CODE");
    return row;
}

json::object signed_in(const Services& s, std::int64_t user_id, const std::string& role,
                       std::int64_t session_generation) {
    json::object o;
    o["message"] = "Sesión iniciada.";
    // The timestamp passed to issue is in seconds.
    o["token"] = s.tokens->issue(user_id, role, store::now_ms() / 1000, session_generation);
    o["userId"] = user_id;
    return o;
}

// A hash to compare against when the address is unknown, so that both cases take as long.
const std::string& decoy_hash(const Services& s) {
    // Static, so the hash is computed once on the first unknown-address login using the hash_cost
    // of that call.
    static const std::string hash = zn::auth::hash_password("decoy-password-1!", s.hash_cost);
    return hash;
}

}  // namespace

json::object send_verification(const Services& s, const std::string& email_in) {
    const std::string email = checked_email(email_in);
    // The answer is the same whether the address has an account or not; its owner gets a notice
    // instead of a code.
    const auto code = store::with_write(s.db, [&](store::Connection& c) -> std::optional<std::string> {
        if (users::find_by_email(c, email)) return std::nullopt;
        return issue_code(c, email, CodePurpose::registration, code_rules(s), store::now_ms());
    });
    // Mail failures propagate in both branches, so the account and no-account cases still fail
    // alike.
    if (code)
        mail_code(s, email, "Tu código de verificación de Zephyrnest",
                  "Hola. Este es tu código para completar el registro en Zephyrnest:", *code);
    else
        send_mail(s, email, "Intento de registro en Zephyrnest",
                  "Hola. Alguien pidió crear una cuenta de Zephyrnest con este correo, que ya tiene una.\n\n"
                  "Si fuiste tú, inicia sesión o restablece tu contraseña. Si no, ignora este correo: tu cuenta "
                  "sigue igual.\n\n— Zephyrnest", "");
    json::object o;
    o["message"] = "Código enviado.";
    return o;
}

json::object register_account(const Services& s, const Registration& r) {
    const std::string email = checked_email(r.email);
    // The name is validated after trimming.
    const std::string username = http::trim(r.username);
    if (username.empty()) throw Error(400, "Ingresa un nombre de usuario.", "USERNAME_REQUIRED");
    if (!users::valid_username(username))
        throw Error(400,
                    "El nombre de usuario debe tener entre 3 y 30 caracteres: letras, números, espacios "
                    "sueltos, \"_\", \".\" o \"-\".",
                    "INVALID_USERNAME");
    check_password_rule(r.password);
    if (http::trim(r.accepted_terms_at).empty())
        throw Error(400, "Debes aceptar los Términos de Servicio y la Política de Privacidad.", "TERMS_REQUIRED");
    const auto terms_at = store::parse_iso8601(http::trim(r.accepted_terms_at));
    const auto now = store::now_ms();
    // A clock a little ahead on the client is fine; a date far in the future is not an acceptance.
    if (!terms_at || *terms_at > now + 24 * 3'600'000LL)
        throw Error(400, "La fecha de aceptación de los términos no es válida.", "INVALID_TERMS_DATE");
    if (http::trim(r.code).empty()) throw Error(400, "Ingresa el código de verificación.", "CODE_REQUIRED");

    // Names are public; whether an address has an account is told only to whoever holds its code
    // (a registered address is never sent one).
    store::with_read(s.db, [&](store::Connection& c) { users::ensure_username_available(c, username); });
    // The username is checked first, so a taken name is reported without touching the code row.
    const std::int64_t code_row = verify_code(s, email, CodePurpose::registration, r.code, true);
    // The costly hash runs after the code is verified and outside any transaction.
    const std::string hash = zn::auth::hash_password(r.password, s.hash_cost);

    const auto user_id = store::with_write(s.db, [&](store::Connection& c) {
        // If two requests verified the same code, only the first deletes its row; the second gets
        // INVALID_CODE.
        if (!consume_code(c, code_row)) throw Error(400, kBadCode, "INVALID_CODE");
        users::NewUser u;
        u.email = email;
        u.username = username;
        u.password_hash = hash;
        u.accepted_terms_at = terms_at;
        return users::create_user(c, u);
    });
    log::debug("auth", "registered user " + std::to_string(user_id));
    // A new account signs in with role "user" and session generation 0.
    auto o = signed_in(s, user_id, "user", 0);
    o["message"] = "Cuenta creada.";
    return o;
}

json::object login(const Services& s, const std::string& email_in, const std::string& password) {
    // The address is normalised but its format is not checked; a malformed address simply isn't
    // found and gets the 401.
    const std::string email = users::normalize_email(email_in);
    if (email.empty() || password.empty())
        throw Error(400, "Ingresa tu correo y tu contraseña.", "CREDENTIALS_REQUIRED");
    const auto row = store::with_read(s.db, [&](store::Connection& c) { return users::find_by_email(c, email); });
    if (!row) {
        // The result is ignored. The hash runs only so that an unknown address takes as long as a
        // wrong password.
        zn::auth::verify_password(password, decoy_hash(s));
        throw Error(401, kBadLogin, "INVALID_CREDENTIALS");
    }
    if (!zn::auth::verify_password(password, row->text("password_hash")))
        throw Error(401, kBadLogin, "INVALID_CREDENTIALS");

    const auto user_id = row->integer("id");
    // The token is issued before the ban check because the BANNED error has to carry it.
    auto answer = signed_in(s, user_id, row->text("role"), row->integer("session_generation"));
    // The ban is looked up only after the password matched, so a suspension is revealed only to
    // someone who knows the password.
    const auto ban = store::with_read(
        s.db, [&](store::Connection& c) { return moderation::active_ban(c, user_id, store::now_ms()); });
    if (ban) {
        // The ban screen needs a session to read the suspension and to appeal: the error carries one.
        auto extra = moderation::banned_body(*ban);
        extra["token"] = answer["token"];
        throw Error(403, moderation::kBannedMessage, "BANNED", std::move(extra));
    }
    return answer;
}

json::object forgot_password(const Services& s, const std::string& email_in) {
    const std::string email = checked_email(email_in);
    const auto code = store::with_write(s.db, [&](store::Connection& c) -> std::optional<std::string> {
        if (!users::find_by_email(c, email)) return std::nullopt;
        return issue_code(c, email, CodePurpose::password_reset, code_rules(s), store::now_ms());
    });
    if (code) {
        // A mail error is swallowed so that the answer stays the same as for an address without an
        // account.
        try {
            mail_code(s, email, "Restablece tu contraseña de Zephyrnest",
                      "Hola. Este es tu código para cambiar la contraseña de tu cuenta de Zephyrnest:", *code);
        } catch (const Error&) {
            // Answering differently would tell whether the address has an account; the failure is logged.
        }
    } else {
        log::debug("auth", "reset requested for an address without account");
    }
    json::object o;
    o["message"] = "Si el correo tiene una cuenta, te enviamos un código.";
    return o;
}

json::object reset_password(const Services& s, const std::string& email_in, const std::string& code,
                            const std::string& new_password, std::int64_t* user_id) {
    const std::string email = checked_email(email_in);
    if (http::trim(code).empty()) throw Error(400, "Ingresa el código que te enviamos.", "CODE_REQUIRED");
    check_password_rule(new_password);
    // The code row is verified before the expensive hash and the write transaction.
    const std::int64_t code_row = verify_code(s, email, CodePurpose::password_reset, code, false);
    const std::string hash = zn::auth::hash_password(new_password, s.hash_cost);
    store::with_write(s.db, [&](store::Connection& c) {
        const auto row = users::find_by_email(c, email);
        // The account is looked up again inside the transaction. A missing account or a code
        // already consumed both give INVALID_CODE.
        if (!row || !consume_code(c, code_row)) throw Error(400, kBadCode, "INVALID_CODE");
        users::set_password_hash(c, row->integer("id"), hash);
        // The id is written only once the password has been set in this transaction.
        if (user_id) *user_id = row->integer("id");
    });
    json::object o;
    o["message"] = "Contraseña cambiada.";
    return o;
}

std::int64_t create_account(const Services& s, const std::string& email, const std::string& username,
                            const std::string& password, const std::string& role) {
    // Only validity is checked here; the return value is discarded and `email` is used as given.
    checked_email(email);
    check_password_rule(password);
    store::with_read(s.db, [&](store::Connection& c) { users::ensure_available(c, email, username); });
    const std::string hash = zn::auth::hash_password(password, s.hash_cost);
    return store::with_write(s.db, [&](store::Connection& c) {
        users::NewUser u;
        u.email = email;
        u.username = username;
        u.password_hash = hash;
        u.role = role;
        return users::create_user(c, u);
    });
}

}  // namespace zn::features::auth

// Account flows over a real SQLite database: registration with a mailed code, sign-in, reset,
// and the suspension and appeal rules with the events they leave for the users' sockets.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "app_test_support.hpp"
#include "auth/token.hpp"
#include "config/config.hpp"
#include "features/auth/accounts.hpp"
#include "features/moderation/sanctions.hpp"
#include "http/response.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::features {
namespace {
namespace json = boost::json;
using zn::testing::TempDir;

// Keeps the mails instead of sending them (the mail server is outside this process).
struct CapturingMailer : mail::Mailer {
    std::vector<mail::Mail> sent;
    void send(const mail::Mail& m) override { sent.push_back(m); }
};

// Each test gets a freshly migrated database in a temporary directory, and code attempts are
// capped at 3 so that exhaustion takes only a few tries.
class Accounts : public ::testing::Test {
protected:
    Accounts() {
        cfg.set("auth.code_max_attempts", "3");
    }
    TempDir dir;
    std::unique_ptr<store::Database> db = zn::testing::migrated_database(dir);
    config::Config cfg;
    // A fixed 32-byte key; the tests verify tokens with this same signer.
    zn::auth::TokenSigner tokens{std::vector<unsigned char>(32, 7), 3600};
    CapturingMailer mailer;
    // The mailer is passed by pointer, so every mail the services send lands in mailer.sent.
    Services s{cfg, *db, &tokens, nullptr, &mailer, {1, 8u << 10}, {}};

    // The code from the latest mail, or empty when no mail was sent; a notice mailed without a
    // code also gives empty.
    std::string last_code() const { return mailer.sent.empty() ? "" : mailer.sent.back().code; }

    // Mails a code, then registers with that code and with the current time as the terms
    // acceptance.
    json::object register_user(const std::string& email, const std::string& username,
                               const std::string& password = "Secreto1!") {
        auth::send_verification(s, email);
        return auth::register_account(s, {email, password, last_code(), username, store::iso8601(store::now_ms())});
    }

    std::int64_t user_id(const json::object& signed_in) { return signed_in.at("userId").as_int64(); }

    // Runs fn and returns the http::Error it throws (fails the test when it throws nothing).
    template <class Fn>
    http::Error error_of(Fn&& fn) {
        try {
            fn();
        } catch (const http::Error& e) {
            return e;
        }
        ADD_FAILURE() << "expected an error";
        return http::Error(0, "");
    }

    // The events waiting for delivery, as "event payload-json".
    std::vector<std::string> take_events() {
        auto c = db->acquire();
        std::vector<std::string> out;
        for (const auto& e : store::pending_events(*c, 100)) {
            out.push_back(e.event + " " + e.args_json);
            store::mark_delivered(*c, e.id);
        }
        return out;
    }

    // Runs fn in a store::with_write on the test database and hands back what fn returns.
    template <class Fn>
    auto write(Fn&& fn) { return store::with_write(*db, std::forward<Fn>(fn)); }
};

// The address is trimmed and lowercased before mailing; the code has six characters and appears in
// the mail text.
TEST_F(Accounts, RegistersWithTheMailedCodeAndSignsIn) {
    auth::send_verification(s, "  Ana@Example.COM ");
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent[0].to, "ana@example.com");
    EXPECT_EQ(last_code().size(), 6u);
    EXPECT_NE(mailer.sent[0].text.find(last_code()), std::string::npos);

    const auto res = auth::register_account(s, {"ana@example.com", "Secreto1!", last_code(), "Ana",
                                                "2026-01-02T03:04:05.000Z"});
    // The token must verify at the current time in seconds and carry the new user's id and the
    // role "user".
    const auto claims = tokens.verify(res.at("token").as_string(), store::now_ms() / 1000).claims;
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->user_id, user_id(res));
    EXPECT_EQ(claims->role, "user");

    // Sign-in matches the address whatever its case.
    const auto login = auth::login(s, "ANA@example.com", "Secreto1!");
    EXPECT_EQ(user_id(login), user_id(res));
    auto c = db->acquire();
    // The terms date given at registration is stored as the parsed timestamp.
    EXPECT_EQ(c->exec("SELECT accepted_terms_at FROM users WHERE id = $1", user_id(res)).first().integer("accepted_terms_at"),
              *store::parse_iso8601("2026-01-02T03:04:05.000Z"));
    // The code worked once.
    EXPECT_EQ(error_of([&] {
                  auth::register_account(s, {"ana@example.com", "Secreto1!", mailer.sent[0].code, "Ana2",
                                             store::iso8601(store::now_ms())});
              }).code,
              "INVALID_CODE");
}

// Every refusal below happens without using up the code, so the same code still registers
// afterwards.
TEST_F(Accounts, RegistrationRefusals) {
    register_user("taken@example.com", "Taken");
    auth::send_verification(s, "new@example.com");
    const std::string code = last_code();
    const std::string now = store::iso8601(store::now_ms());
    struct Case {
        const char* name;
        auth::Registration r;
        int status;
        const char* code;
    };
    // The taken address gets the same answer as the last case, an address the code was not mailed
    // to.
    const Case cases[] = {
        {"address taken, code of another address", {"TAKEN@example.com", "Secreto1!", code, "Other", now}, 400, "INVALID_CODE"},
        {"name taken, other case", {"new@example.com", "Secreto1!", code, "tAKEN", now}, 409, "USERNAME_TAKEN"},
        {"weak password", {"new@example.com", "secreto11", code, "Nuevo", now}, 400, "WEAK_PASSWORD"},
        {"terms not accepted", {"new@example.com", "Secreto1!", code, "Nuevo", ""}, 400, "TERMS_REQUIRED"},
        {"terms date garbage", {"new@example.com", "Secreto1!", code, "Nuevo", "ayer"}, 400, "INVALID_TERMS_DATE"},
        {"terms date far ahead", {"new@example.com", "Secreto1!", code, "Nuevo", "2999-01-01T00:00:00Z"}, 400, "INVALID_TERMS_DATE"},
        {"bad address", {"new@", "Secreto1!", code, "Nuevo", now}, 400, "INVALID_EMAIL"},
        {"bad name", {"new@example.com", "Secreto1!", code, "<b>", now}, 400, "INVALID_USERNAME"},
        {"no code", {"new@example.com", "Secreto1!", "", "Nuevo", now}, 400, "CODE_REQUIRED"},
        {"code of another address", {"taken2@example.com", "Secreto1!", code, "Nuevo", now}, 400, "INVALID_CODE"},
    };
    // Every refusal also carries a non-empty message.
    for (const auto& c : cases) {
        const auto e = error_of([&] { auth::register_account(s, c.r); });
        EXPECT_EQ(e.status, c.status) << c.name;
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_FALSE(std::string(e.what()).empty()) << c.name;
    }
    // None of the refusals used the code up.
    EXPECT_NO_THROW(auth::register_account(s, {"new@example.com", "Secreto1!", code, "Nuevo", now}));
    // Asking for a code for a registered address answers as for a new one; its owner gets a notice
    // without a code.
    const auto mails = mailer.sent.size();
    // For an address that is already registered the call still succeeds and mails its owner, but
    // the mail carries no code.
    EXPECT_NO_THROW(auth::send_verification(s, "new@example.com"));
    ASSERT_EQ(mailer.sent.size(), mails + 1);
    EXPECT_EQ(mailer.sent.back().to, "new@example.com");
    EXPECT_TRUE(mailer.sent.back().code.empty());
}

// Three wrong entries exhaust the code, so even the right value fails afterwards; with a TTL of 0
// minutes a fresh code has already expired.
TEST_F(Accounts, CodeStopsWorkingAfterTooManyWrongEntriesOrWhenExpired) {
    auth::send_verification(s, "ana@example.com");
    const std::string code = last_code();
    // A wrong code that always differs from the real one.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    const auto attempt = [&](const std::string& c) {
        return error_of([&] {
                   auth::register_account(s, {"ana@example.com", "Secreto1!", c, "Ana", store::iso8601(store::now_ms())});
               })
            .code;
    };
    EXPECT_EQ(attempt(wrong), "INVALID_CODE");
    EXPECT_EQ(attempt(wrong), "INVALID_CODE");
    EXPECT_EQ(attempt(wrong), "CODE_EXHAUSTED");  // the third wrong entry of 3 allowed
    EXPECT_EQ(attempt(code), "INVALID_CODE") << "the right code no longer works";

    // The services hold cfg, so this change applies to the next code that is sent.
    cfg.set("auth.code_ttl_minutes", "0");
    auth::send_verification(s, "ana@example.com");
    EXPECT_EQ(attempt(last_code()), "INVALID_CODE") << "expired";
}

// A wrong password and an unknown address must give the same code and message; empty fields give a
// 400 instead.
TEST_F(Accounts, SignInRefusalsLookTheSame) {
    register_user("ana@example.com", "Ana");
    const auto wrong_password = error_of([&] { auth::login(s, "ana@example.com", "Secreto2!"); });
    const auto unknown = error_of([&] { auth::login(s, "nadie@example.com", "Secreto1!"); });
    EXPECT_EQ(wrong_password.status, 401);
    EXPECT_EQ(std::string(wrong_password.what()), std::string(unknown.what()));
    EXPECT_EQ(wrong_password.code, unknown.code);
    EXPECT_EQ(error_of([&] { auth::login(s, "", ""); }).status, 400);
}

// forgot_password answers the same for a known and an unknown address but mails only the known
// one.
TEST_F(Accounts, ForgotAndResetPassword) {
    register_user("ana@example.com", "Ana");
    mailer.sent.clear();
    const auto for_unknown = auth::forgot_password(s, "nadie@example.com");
    EXPECT_TRUE(mailer.sent.empty());
    const auto for_known = auth::forgot_password(s, "ana@example.com");
    EXPECT_EQ(for_known, for_unknown) << "the answer never tells whether the address has an account";
    ASSERT_EQ(mailer.sent.size(), 1u);
    const std::string code = last_code();

    EXPECT_EQ(error_of([&] { auth::reset_password(s, "ana@example.com", code, "corta"); }).code, "WEAK_PASSWORD");
    // A valid reset code fails for any other address.
    EXPECT_EQ(error_of([&] { auth::reset_password(s, "nadie@example.com", code, "Nueva123!"); }).code, "INVALID_CODE");
    // A registration code cannot reset a password.
    auth::send_verification(s, "otra@example.com");
    EXPECT_EQ(error_of([&] { auth::reset_password(s, "otra@example.com", last_code(), "Nueva123!"); }).code,
              "INVALID_CODE");

    auth::reset_password(s, "ana@example.com", code, "Nueva123!");
    EXPECT_NO_THROW(auth::login(s, "ana@example.com", "Nueva123!"));
    EXPECT_EQ(error_of([&] { auth::login(s, "ana@example.com", "Secreto1!"); }).status, 401);
    // After a successful reset, the same code is refused.
    EXPECT_EQ(error_of([&] { auth::reset_password(s, "ana@example.com", code, "Otra1234!"); }).code, "INVALID_CODE")
        << "a reset code works once";
}

// Each test starts with one registered user and one moderator, and the events from creating them
// are discarded so that only moderation events remain.
class Moderation : public Accounts {
protected:
    void SetUp() override {
        uid = user_id(register_user("ana@example.com", "Ana"));
        staff = auth::create_account(s, "mod@example.com", "Mod", "Secreto1!", "moderator");
        take_events();
    }
    // Suspends the user in a write transaction; the tests pass permanent with 0 hours, or a timed
    // ban with a number of hours.
    moderation::Ban suspend(bool permanent, std::int64_t hours, const std::string& reason = "spam") {
        return write([&](store::Connection& c) {
            return moderation::suspend(c, uid, {permanent, hours, reason, std::nullopt}, store::now_ms());
        });
    }
    std::int64_t appeal(const std::string& text = "No fui yo") {
        return write([&](store::Connection& c) { return moderation::create_appeal(c, uid, text, store::now_ms()); });
    }
    // The moderator created in SetUp resolves the appeal; hours is used by the "reduce" decision.
    void resolve(std::int64_t id, const std::string& decision, std::optional<std::int64_t> hours = std::nullopt) {
        write([&](store::Connection& c) {
            moderation::resolve_appeal(c, id, {decision, "Revisado", hours, staff}, store::now_ms());
        });
    }
    std::optional<moderation::Ban> active() {
        return store::with_read(*db, [&](store::Connection& c) { return moderation::active_ban(c, uid, store::now_ms()); });
    }
    std::int64_t uid = 0, staff = 0;
};

// With the right password, a banned user gets 403 BANNED with the ban's details and still a valid
// token.
TEST_F(Moderation, SuspensionBlocksSignInWithTheBanDetailsAndASession) {
    const auto ban = suspend(false, 2);
    const auto e = error_of([&] { auth::login(s, "ana@example.com", "Secreto1!"); });
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.code, "BANNED");
    EXPECT_EQ(e.extra.at("permanent"), false);
    EXPECT_EQ(e.extra.at("reason"), "spam");
    EXPECT_EQ(e.extra.at("bannedUntil").as_string(), store::iso8601(*ban.ends_at));
    ASSERT_TRUE(e.extra.contains("token"));
    EXPECT_TRUE(tokens.verify(e.extra.at("token").as_string(), store::now_ms() / 1000).claims);
    EXPECT_EQ(error_of([&] { auth::login(s, "ana@example.com", "mala1234!"); }).status, 401)
        << "a wrong password learns nothing about the suspension";
}

// The first suspension emits account_suspended, a longer timed one emits restriction_updated, a
// change to permanent emits account_suspended again, lifting emits restriction_updated, and a
// second lift is refused.
TEST_F(Moderation, EachChangeLeavesOneEventForTheUser) {
    const auto ban = suspend(false, 2);
    EXPECT_EQ(take_events(), std::vector<std::string>{
                                 R"(account_suspended [{"permanent":false,"reason":"spam","bannedUntil":")" +
                                 store::iso8601(*ban.ends_at) + R"("}])"});
    const auto longer = suspend(false, 48, "spam otra vez");
    EXPECT_EQ(take_events(), std::vector<std::string>{R"(restriction_updated [{"reason":"spam otra vez","newExpiresAt":")" +
                                                      store::iso8601(*longer.ends_at) + R"("}])"});
    suspend(true, 0, "definitivo");
    EXPECT_EQ(take_events(), std::vector<std::string>{R"(account_suspended [{"permanent":true,"reason":"definitivo"}])"});
    ASSERT_TRUE(active());
    EXPECT_TRUE(active()->permanent);

    write([&](store::Connection& c) { moderation::lift(c, uid, std::nullopt, store::now_ms()); });
    EXPECT_FALSE(active());
    const auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    // Only the prefix is compared; the expiry value it carries is not checked here.
    EXPECT_TRUE(events[0].starts_with(R"(restriction_updated [{"reason":"definitivo","newExpiresAt":")")) << events[0];
    EXPECT_EQ(error_of([&] { write([&](store::Connection& c) { moderation::lift(c, uid, std::nullopt, store::now_ms()); }); }).code,
              "NOT_SUSPENDED");
}

// Bad input is refused with no ban left behind and no event.
TEST_F(Moderation, SuspensionInputIsChecked) {
    EXPECT_EQ(error_of([&] { suspend(false, 0); }).code, "INVALID_DURATION");
    EXPECT_EQ(error_of([&] { suspend(true, 0, "   "); }).code, "REASON_REQUIRED");
    EXPECT_FALSE(active());
    EXPECT_TRUE(take_events().empty());
}

// An appeal needs an active suspension and a non-blank comment, and only one is allowed per
// suspension; the accepted one leaves a single new_appeal event for the staff audience.
TEST_F(Moderation, AppealOncePerSuspensionAndTellStaff) {
    EXPECT_EQ(error_of([&] { appeal(); }).code, "NOT_SUSPENDED");
    suspend(true, 0);
    take_events();
    EXPECT_EQ(error_of([&] { appeal("   "); }).code, "COMMENT_REQUIRED");
    const auto id = appeal();
    EXPECT_EQ(error_of([&] { appeal(); }).code, "ALREADY_APPEALED");
    auto c = db->acquire();
    const auto pending = store::pending_events(*c, 10);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].event, "new_appeal");
    EXPECT_EQ(pending[0].audience, "staff");
    const auto mine = moderation::current_appeal(*c, uid, store::now_ms());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->at("id"), id);
    EXPECT_EQ(mine->at("status"), "open");
    EXPECT_TRUE(mine->at("decision").is_null());
}

TEST_F(Moderation, AppealDecisions) {
    struct Case {
        const char* decision;
        std::optional<std::int64_t> hours;
        bool still_banned;
        std::vector<std::string> events;  // event names in order
    };
    const Case cases[] = {
        {"uphold", std::nullopt, true, {"appeal_resolved"}},
        {"overturn", std::nullopt, false, {"appeal_resolved"}},
        {"reduce", 1, true, {"appeal_resolved", "restriction_updated"}},
    };
    // Each case runs on a new permanent suspension with a new appeal; "reduce" turns the ban into
    // a timed one and adds restriction_updated.
    for (const auto& c : cases) {
        suspend(true, 0, "motivo");
        const auto id = appeal();
        take_events();
        resolve(id, c.decision, c.hours);
        EXPECT_EQ(active().has_value(), c.still_banned) << c.decision;
        std::vector<std::string> names;
        for (const auto& e : take_events()) names.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(names, c.events) << c.decision;
        if (std::string(c.decision) == "reduce") {
            ASSERT_TRUE(active());
            EXPECT_FALSE(active()->permanent);
        }
        // A resolved appeal cannot be resolved again.
        EXPECT_EQ(error_of([&] { resolve(id, "uphold"); }).code, "APPEAL_RESOLVED") << c.decision;
        // Lifts any remaining ban so that the next case starts from a new suspension.
        if (active()) write([&](store::Connection& conn) { moderation::lift(conn, uid, std::nullopt, store::now_ms()); });
    }
    suspend(true, 0);
    const auto id = appeal();
    // "reduce" without hours is an invalid duration; an unknown decision and an unknown appeal id
    // are also refused.
    EXPECT_EQ(error_of([&] { resolve(id, "reduce"); }).code, "INVALID_DURATION");
    EXPECT_EQ(error_of([&] { resolve(id, "pardon"); }).code, "INVALID_DECISION");
    EXPECT_EQ(error_of([&] { resolve(id + 100, "uphold"); }).code, "APPEAL_NOT_FOUND");
}

}  // namespace
}  // namespace zn::features

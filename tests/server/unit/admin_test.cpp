// Operator commands: argument checking, and each command's effect through the shared feature code.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "admin/commands.hpp"
#include "admin/demo_seed.hpp"
#include "auth/password.hpp"
#include "app_test_support.hpp"
#include "config/config.hpp"
#include "features/moderation/sanctions.hpp"
#include "http/response.hpp"
#include "serve/args.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::admin {
namespace {

// Each bad invocation breaks one parse rule, and all must throw std::invalid_argument before any
// command runs. The rules are: no command, an unknown command, an option with no value, an option
// or flag the command does not take (--hours on lift, --permanent on create-user, --user on
// seed-demo), and a trailing --data with nothing after it.
TEST(AdminArgs, RefusesIncompleteOrUnknownInvocations) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"drop-all"},
        {"lift", "--user"},
        {"lift", "--user", "1", "--hours", "2"},
        {"create-user", "--email", "a@b.c", "--permanent"},
        {"suspend", "--user", "1", "--data"},
        {"seed-demo", "--user", "1"},
    };
    for (const auto& args : bad) EXPECT_THROW(parse_invocation(args), std::invalid_argument) << ::testing::PrintToString(args);
    // "x y" arrives as one argument, so a value with a space stays whole; options land in the
    // options map and bare switches such as --permanent in the flags set.
    const auto inv = parse_invocation({"suspend", "--user", "a@b.c", "--permanent", "--reason", "x y", "--data", "/d"});
    EXPECT_EQ(inv.command, "suspend");
    EXPECT_EQ(inv.options.at("--user"), "a@b.c");
    EXPECT_EQ(inv.options.at("--reason"), "x y");
    EXPECT_EQ(inv.options.at("--data"), "/d");
    EXPECT_TRUE(inv.flags.contains("--permanent"));
}

// Members initialise in declaration order: dir comes before db, which opens its file inside dir,
// and cfg and db come before s, which is built from both. Reordering them would build db or s from
// members not yet constructed.
class AdminCommands : public ::testing::Test {
protected:
    zn::testing::TempDir dir;
    std::unique_ptr<store::Database> db = zn::testing::migrated_database(dir);
    config::Config cfg;
    // The {1, 8u << 10} pair matches the one the auth tests name as the minimum hash cost.
    features::Services s{cfg, *db, nullptr, nullptr, nullptr, {1, 8u << 10}, {}};

    boost::json::object run(const std::vector<std::string>& args) {
        auto inv = parse_invocation(args);
        return run_command(s, inv);
    }
    // Reads up to 100 outbox events and marks each delivered, so every call returns only what was
    // queued since the previous call; the tests rely on this to check each command's events apart.
    std::vector<std::string> event_names() {
        auto c = db->acquire();
        std::vector<std::string> out;
        for (const auto& e : store::pending_events(*c, 100)) {
            out.push_back(e.event);
            store::mark_delivered(*c, e.id);
        }
        return out;
    }
};

TEST_F(AdminCommands, CreateUserThenChangeRoleSuspendAppealAndLift) {
    const auto created = run({"create-user", "--email", "Ana@Example.com", "--username", "Ana", "--password", "Secreto1!"});
    const auto id = created.at("userId").as_int64();
    EXPECT_EQ(run({"set-role", "--user", "ana@example.com", "--role", "mod"}).at("userId").as_int64(), id);

    const auto suspended = run({"suspend", "--user", std::to_string(id), "--hours", "3", "--reason", "spam"});
    EXPECT_EQ(suspended.at("permanent"), false);
    EXPECT_TRUE(suspended.contains("bannedUntil"));
    // The first drain holds only the suspension, so create-user and set-role queue no outbox
    // events.
    EXPECT_EQ(event_names(), std::vector<std::string>{"account_suspended"});

    store::with_write(*db, [&](store::Connection& c) { features::moderation::create_appeal(c, id, "error", store::now_ms()); });
    // Discards whatever creating the appeal queued, so the next check sees only the resolution's
    // events.
    event_names();
    run({"resolve-appeal", "--user", "ana@example.com", "--decision", "reduce", "--hours", "1", "--comment", "ok"});
    EXPECT_EQ(event_names(), (std::vector<std::string>{"appeal_resolved", "restriction_updated"}));

    run({"lift", "--user", std::to_string(id)});
    EXPECT_EQ(event_names(), std::vector<std::string>{"restriction_updated"});
    auto c = db->acquire();
    // After suspension, appeal and lift the role set earlier is still mod, so the sanctions leave
    // the role column alone.
    EXPECT_EQ(c->exec("SELECT role FROM users WHERE id = $1", id).first().text("role"), "mod");
}

TEST_F(AdminCommands, ErrorsNameTheProblem) {
    run({"create-user", "--email", "ana@example.com", "--username", "Ana", "--password", "Secreto1!"});
    struct Case {
        std::vector<std::string> args;
        int status;  // 0 = bad options (std::invalid_argument)
    };
    // The duplicate email differs only in case and still conflicts (409). An unknown role is a bad
    // option for create-user but a 400 for set-role. suspend is refused without --hours or
    // --permanent, with both, with -2 hours, or without --reason.
    const Case cases[] = {
        {{"create-user", "--email", "ANA@example.com", "--username", "Otra", "--password", "Secreto1!"}, 409},
        {{"create-user", "--email", "b@example.com", "--username", "Bea", "--password", "corta"}, 400},
        {{"create-user", "--email", "b@example.com", "--username", "Bea", "--password", "Secreto1!", "--role", "god"}, 0},
        {{"set-role", "--user", "ana@example.com", "--role", "root"}, 400},
        {{"set-role", "--user", "nadie@example.com", "--role", "admin"}, 404},
        {{"suspend", "--user", "ana@example.com", "--reason", "x"}, 0},
        {{"suspend", "--user", "ana@example.com", "--hours", "2", "--permanent", "--reason", "x"}, 0},
        {{"suspend", "--user", "ana@example.com", "--hours", "-2", "--reason", "x"}, 0},
        {{"suspend", "--user", "ana@example.com", "--hours", "2"}, 0},
        {{"lift", "--user", "ana@example.com"}, 409},
        {{"resolve-appeal", "--user", "ana@example.com", "--decision", "uphold"}, 404},
        {{"resolve-appeal", "--decision", "uphold"}, 0},
    };
    // A case of status 0 must throw std::invalid_argument; any other must throw http::Error with
    // that status, and an exception of another type escapes the loop and fails the test.
    for (const auto& c : cases) {
        const auto name = ::testing::PrintToString(c.args);
        if (c.status == 0) {
            EXPECT_THROW(run(c.args), std::invalid_argument) << name;
            continue;
        }
        try {
            run(c.args);
            ADD_FAILURE() << name << " should fail";
        } catch (const http::Error& e) {
            EXPECT_EQ(e.status, c.status) << name << ": " << e.what();
        }
    }
    // Only the first create-user succeeded and it queues nothing, so an empty outbox shows no
    // failing command left an event behind.
    EXPECT_TRUE(event_names().empty());
}

// --listen takes host:port with IPv6 hosts in brackets, which are stripped from host; port 0 is
// accepted.
TEST(ServeArgs, ParsesTheCommandLine) {
    std::string error;
    const auto ok = serve::parse_serve_args({"--listen", "127.0.0.1:8470", "--data", "/tmp/d", "--ui", "shared", "--dev"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->host, "127.0.0.1");
    EXPECT_EQ(ok->port, 8470);
    EXPECT_EQ(ok->ui_dir, "shared");
    EXPECT_TRUE(ok->dev);
    const auto v6 = serve::parse_serve_args({"--listen", "[::1]:0", "--data", "d"}, error);
    ASSERT_TRUE(v6) << error;
    EXPECT_EQ(v6->host, "::1");

    // Refused: no arguments, a missing --listen or --data, an address without port, port 70000
    // above the 16-bit range, an empty host, an unbracketed IPv6 address, --data without value and
    // an unknown switch.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--data", "d"},
        {"--listen", "127.0.0.1:8470"},
        {"--listen", "127.0.0.1", "--data", "d"},
        {"--listen", "127.0.0.1:70000", "--data", "d"},
        {"--listen", ":80", "--data", "d"},
        {"--listen", "::1:80", "--data", "d"},
        {"--listen", "127.0.0.1:80", "--data"},
        {"--listen", "127.0.0.1:80", "--data", "d", "--verbose"},
    };
    for (const auto& args : bad) {
        // error is cleared first so the non-empty check proves this call wrote its own message.
        error.clear();
        EXPECT_FALSE(serve::parse_serve_args(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AdminCommands, SeedDemoSignsInOnceAndRefusesAFolderWithUsers) {
    const auto seeded = run({"seed-demo"});
    const auto password = std::string(seeded.at("password").as_string());
    // c stays acquired during the second seed-demo; migrated_database opens a pool of four
    // connections by default.
    auto c = db->acquire();
    const auto demo = c->exec("SELECT password_hash FROM users WHERE id = $1", seeded.at("userId").as_int64()).first();
    EXPECT_TRUE(zn::auth::verify_password(password, demo.text("password_hash")));
    const auto users = c->exec("SELECT COUNT(*) AS n FROM users").first().integer("n");
    const auto messages = c->exec("SELECT COUNT(*) AS n FROM chat_messages").first().integer("n");
    EXPECT_GT(messages, 0);
    // The second seed-demo finds users and throws http::Error; the unchanged counts show it wrote
    // nothing before refusing.
    EXPECT_THROW(run({"seed-demo"}), http::Error);
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM users").first().integer("n"), users);
    EXPECT_EQ(c->exec("SELECT COUNT(*) AS n FROM chat_messages").first().integer("n"), messages);
}

TEST(AdminDemoPassword, AlwaysMeetsThePasswordRuleAndNeedsNoQuoting) {
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const auto p = random_demo_password();
        EXPECT_TRUE(zn::auth::password_meets_rule(p)) << p;
        // Quotes, backtick, space, dollar and ampersand are all absent, so the printed password
        // can be pasted into a shell without quoting.
        EXPECT_EQ(p.find_first_of("\"'` $&"), std::string::npos) << p;
        seen.insert(p);
    }
    // Up to nine repeats in 500 draws are tolerated; a generator that often repeats itself fails
    // here.
    EXPECT_GT(seen.size(), 490u);
}

}  // namespace
}  // namespace zn::admin

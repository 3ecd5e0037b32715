/*
 * Parses operator command lines and runs them against the database. parse_invocation checks each
 * argument against a per-command table of allowed options, keeping valued options in a map and
 * flags in a set; --data and --config are accepted for every command. run_command then branches on
 * the command name, makes its changes through store::with_write and the feature functions, and
 * builds the JSON result. Bad input raises std::invalid_argument, and notify_events runs only
 * after a command finishes without throwing.
 */
#include "admin/commands.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <stdexcept>

#include "admin/demo_seed.hpp"
#include "features/auth/accounts.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/users/users.hpp"
#include "features/users/validation.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::admin {
namespace json = boost::json;

namespace {

// Options each command accepts (besides --data and --config); flags take no value.
const std::map<std::string, std::set<std::string>>& command_options() {
    // seed-demo has an empty set, so it rejects any option other than --data and --config.
    static const std::map<std::string, std::set<std::string>> m = {
        {"create-user", {"--email", "--username", "--password", "--role"}},
        {"set-role", {"--user", "--role"}},
        {"suspend", {"--user", "--hours", "--permanent", "--reason"}},
        {"lift", {"--user"}},
        {"mute", {"--user", "--hours", "--permanent", "--reason"}},
        {"resolve-appeal", {"--appeal", "--user", "--decision", "--comment", "--hours"}},
        {"seed-demo", {}},
    };
    return m;
}
// Options listed here are stored as flags and do not take the next argument; every other allowed
// option needs a value.
const std::set<std::string> kFlags = {"--permanent"};

// A missing value and an empty value are both rejected, so an empty --reason fails the same way as
// no --reason.
const std::string& required(const Invocation& inv, const std::string& name) {
    auto it = inv.options.find(name);
    if (it == inv.options.end() || it->second.empty())
        throw std::invalid_argument(inv.command + " needs " + name);
    return it->second;
}

// Only a string made entirely of digits with a value above 0 passes. "12" passes; "12h", "-3", "0"
// and "" fail, and so does a value beyond int64, through from_chars' out-of-range error.
std::int64_t positive_number(const std::string& name, const std::string& text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v <= 0)
        throw std::invalid_argument(name + " needs a whole number greater than 0, got \"" + text + "\"");
    return v;
}

// The --user text is passed to users::resolve; per the usage text, it is an id or an email.
std::int64_t user_id(store::Connection& c, const Invocation& inv) {
    return features::users::resolve(c, required(inv, "--user")).integer("id");
}

}  // namespace

Invocation parse_invocation(const std::vector<std::string>& args) {
    if (args.empty()) throw std::invalid_argument("no command given");
    Invocation inv;
    inv.command = args[0];
    const auto known = command_options().find(inv.command);
    if (known == command_options().end()) throw std::invalid_argument("unknown command \"" + inv.command + "\"");
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // These two are accepted for every command, before the per-command check.
        if (a == "--data" || a == "--config") {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            inv.options[a] = args[++i];
            continue;
        }
        if (!known->second.contains(a)) throw std::invalid_argument(inv.command + " has no option \"" + a + "\"");
        if (kFlags.contains(a)) {
            inv.flags.insert(a);
            continue;
        }
        // A valued option at the end of the line is rejected. The next argument is always taken as
        // the value, even if it starts with "--", so "--reason --hours" sets the reason to
        // "--hours". A repeated option keeps its last value.
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
        inv.options[a] = args[++i];
    }
    return inv;
}

json::object run_command(const features::Services& s, const Invocation& inv) {
    // One timestamp is used for the whole command, so every sanction time it writes shares the
    // same base.
    const auto now = store::now_ms();
    json::object out;
    out["success"] = true;

    if (inv.command == "create-user") {
        // The role defaults to "user" and is checked before any account is written.
        const auto role = inv.options.contains("--role") ? inv.options.at("--role") : std::string("user");
        if (!features::users::valid_role(role))
            throw std::invalid_argument("unknown role \"" + role + "\" (user, admin, moderator, mod)");
        out["userId"] = features::auth::create_account(s, required(inv, "--email"), required(inv, "--username"),
                                                       required(inv, "--password"), role);
    } else if (inv.command == "set-role") {
        const auto& role = required(inv, "--role");
        out["userId"] = store::with_write(s.db, [&](store::Connection& c) {
            const auto id = user_id(c, inv);
            features::users::set_role(c, id, role);
            return id;
        });
        out["role"] = role;
    } else if (inv.command == "suspend") {
        features::moderation::Suspension sus;
        sus.permanent = inv.flags.contains("--permanent");
        // Exactly one of --hours and --permanent is allowed: equal booleans mean both or neither.
        // For example, giving both makes true == true and throws.
        if (sus.permanent == inv.options.contains("--hours"))
            throw std::invalid_argument("suspend needs either --hours N or --permanent");
        // --hours is parsed only for a non-permanent sanction.
        if (!sus.permanent) sus.hours = positive_number("--hours", inv.options.at("--hours"));
        // suspend requires a reason, while mute below leaves it optional.
        sus.reason = required(inv, "--reason");
        // The user is resolved and suspended in one write transaction, so an unknown user leaves
        // nothing written.
        const auto ban = store::with_write(s.db, [&](store::Connection& c) {
            return features::moderation::suspend(c, user_id(c, inv), sus, now);
        });
        out["userId"] = ban.user_id;
        out["sanctionId"] = ban.id;
        out["permanent"] = ban.permanent;
        if (ban.ends_at) out["bannedUntil"] = store::iso8601(*ban.ends_at);
    } else if (inv.command == "mute") {
        features::moderation::Suspension sus;
        sus.permanent = inv.flags.contains("--permanent");
        if (sus.permanent == inv.options.contains("--hours"))
            throw std::invalid_argument("mute needs either --hours N or --permanent");
        if (!sus.permanent) sus.hours = positive_number("--hours", inv.options.at("--hours"));
        if (inv.options.contains("--reason")) sus.reason = inv.options.at("--reason");
        const auto m = store::with_write(s.db, [&](store::Connection& c) {
            const auto id = user_id(c, inv);
            // mute returns no user id, so the id resolved here is carried out next to its result.
            return std::pair{id, features::moderation::mute(c, id, sus, now)};
        });
        out["userId"] = m.first;
        out["sanctionId"] = m.second.id;
        out["permanent"] = m.second.permanent;
        if (m.second.ends_at) out["mutedUntil"] = store::iso8601(*m.second.ends_at);
    } else if (inv.command == "lift") {
        out["userId"] = store::with_write(s.db, [&](store::Connection& c) {
            const auto id = user_id(c, inv);
            features::moderation::lift(c, id, std::nullopt, now);
            return id;
        });
    } else if (inv.command == "resolve-appeal") {
        features::moderation::Resolution r;
        r.decision = required(inv, "--decision");
        r.comment = inv.options.contains("--comment") ? inv.options.at("--comment") : "";
        // --hours is parsed and checked whenever it is present, whatever the decision.
        if (inv.options.contains("--hours")) r.new_duration_hours = positive_number("--hours", inv.options.at("--hours"));
        // Exactly one of --appeal and --user must be given; both or neither throws.
        if (inv.options.contains("--appeal") == inv.options.contains("--user"))
            throw std::invalid_argument("resolve-appeal needs either --appeal ID or --user ID_OR_EMAIL");
        out["appealId"] = store::with_write(s.db, [&](store::Connection& c) {
            // With --user, the user's open appeal is looked up in the same transaction that
            // resolves it.
            const auto id = inv.options.contains("--appeal")
                                ? positive_number("--appeal", inv.options.at("--appeal"))
                                : features::moderation::open_appeal_of(c, user_id(c, inv));
            features::moderation::resolve_appeal(c, id, r, now);
            return id;
        });
        out["decision"] = r.decision;
    } else if (inv.command == "seed-demo") {
        // The seed result's keys are added after "success", and a key with the same name would
        // replace it.
        for (auto& [k, v] : seed_demo(s)) out[k] = v;
    }
    // Runs only when the command returned without throwing; an exception skips it.
    s.notify_events();
    return out;
}

}  // namespace zn::admin

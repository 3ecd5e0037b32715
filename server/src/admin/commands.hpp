#pragma once
// Operator commands, run against the data folder of a (possibly running) server:
//   zephyrnest-server admin COMMAND [options] --data DIR [--config FILE]
// Each command goes through the same feature code as the REST routes; the realtime events it
// causes are written to the event outbox, which the running server relays within its poll interval.
#include <boost/json/object.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/services.hpp"

namespace zn::admin {

inline constexpr const char* kAdminUsage =
    "usage: zephyrnest-server admin COMMAND [options] --data DIR [--config FILE]\n"
    "commands:\n"
    "  create-user --email E --username U --password P [--role R]\n"
    "  set-role --user ID_OR_EMAIL --role R              (R: user, admin, moderator, mod)\n"
    "  suspend --user ID_OR_EMAIL (--hours N | --permanent) --reason TEXT\n"
    "  lift --user ID_OR_EMAIL\n"
    "  mute --user ID_OR_EMAIL (--hours N | --permanent) [--reason TEXT]   (no posts while muted)\n"
    "  resolve-appeal (--appeal ID | --user ID_OR_EMAIL) --decision uphold|reduce|overturn\n"
    "                 --comment TEXT [--hours N]        (--hours: the new total length for reduce)\n"
    "  seed-demo                                         (a new data folder only: demo account, friends, chats)\n"
    "Each command prints one JSON object on success.\n";

struct Invocation {
    std::string command;
    std::map<std::string, std::string> options;  // "--email" -> "a@b.c"
    std::set<std::string> flags;                 // "--permanent"
};

// Splits the arguments; throws std::invalid_argument with a message for the user.
Invocation parse_invocation(const std::vector<std::string>& args);

// Runs a parsed command (without --data/--config, which the caller consumed). Returns the JSON
// printed on success; throws http::Error (or std::invalid_argument for bad options).
boost::json::object run_command(const features::Services& s, const Invocation& inv);

}  // namespace zn::admin

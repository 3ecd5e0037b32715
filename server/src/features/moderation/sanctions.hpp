#pragma once
// Account suspensions ("bans") and their appeals: storage, the rules of each change, and the
// realtime events each change sends to the user (written to the event outbox in the same
// transaction). Used by the REST routes, the suspension gate and the operator commands alike.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::moderation {

std::vector<store::Migration> migrations();

struct Ban {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    bool permanent = false;
    std::string reason;
    std::int64_t starts_at = 0;
    std::optional<std::int64_t> ends_at;  // ms; absent when permanent
    std::optional<std::int64_t> case_id;
};

// The suspension in force for the user at `now`, if any.
std::optional<Ban> active_ban(store::Connection& c, std::int64_t user_id, std::int64_t now);

// The suspension as the pages read it: `permanent`, `reason` and, for a temporary one, `bannedUntil`.
// Carried by the 403 "BANNED" error body and by the "account_suspended" event.
boost::json::object banned_body(const Ban& ban);
inline constexpr const char* kBannedMessage = "Tu cuenta está suspendida.";

struct Suspension {
    bool permanent = false;
    std::int64_t hours = 0;  // for a temporary suspension, > 0
    std::string reason;
    std::optional<std::int64_t> actor_id;  // the moderator; absent for the operator command
};

// Suspends the user. A suspension already in force is replaced by the new one. The user's
// sockets receive "account_suspended" when the account was not suspended before, else
// "restriction_updated" (a new end) or "account_suspended" again (now permanent).
Ban suspend(store::Connection& c, std::int64_t user_id, const Suspension& s, std::int64_t now);

// Ends the suspension in force; throws http::Error 409 when there is none. The user's sockets receive
// "restriction_updated" with `newExpiresAt` = now, so an open ban screen shows that it is over.
void lift(store::Connection& c, std::int64_t user_id, std::optional<std::int64_t> actor_id, std::int64_t now);

// ---- mutes: a muted user may not publish posts ----

struct Mute {
    std::int64_t id = 0;
    bool permanent = false;
    std::string reason;
    std::optional<std::int64_t> ends_at;  // ms; absent when permanent
};

// The mute in force for the user at `now`, if any.
std::optional<Mute> active_mute(store::Connection& c, std::int64_t user_id, std::int64_t now);
// Mutes the user (`reason` may be empty), replacing a mute in force. Throws http::Error 400 for a
// temporary mute without a positive number of hours.
Mute mute(store::Connection& c, std::int64_t user_id, const Suspension& s, std::int64_t now);

// ---- appeals ----

// Files the user's appeal against the suspension in force; 409 without one or when this suspension
// was already appealed, 400 for an empty comment. Staff receive "new_appeal".
std::int64_t create_appeal(store::Connection& c, std::int64_t user_id, const std::string& comment, std::int64_t now);

// The appeal of the user's suspension in force at `now`, as the ban screen reads it; nullopt when
// that suspension was not appealed (or there is none): appeals of earlier suspensions do not count.
std::optional<boost::json::object> current_appeal(store::Connection& c, std::int64_t user_id, std::int64_t now);

struct Resolution {
    std::string decision;  // "uphold", "reduce" or "overturn"
    std::string comment;
    std::optional<std::int64_t> new_duration_hours;  // "reduce": the new total length, > 0
    std::optional<std::int64_t> actor_id;
};

// Resolves an open appeal: "overturn" lifts the suspension, "reduce" gives it a new end counted
// from its start, "uphold" keeps it. The user receives "appeal_resolved" (and "restriction_updated"
// after "reduce"). Throws http::Error 404/409/400 for an unknown or closed appeal or a bad decision.
void resolve_appeal(store::Connection& c, std::int64_t appeal_id, const Resolution& r, std::int64_t now);
// The id of the user's open appeal; throws http::Error 404 when there is none.
std::int64_t open_appeal_of(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::moderation

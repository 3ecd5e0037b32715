/*
 * Stores bans and mutes as rows of one sanctions table, told apart by kind. The one in force per
 * kind is the newest unlifted row that has started and has not ended. suspend and mute end the
 * sanction in force of their kind before inserting a new one, and lift ends a ban early. Appeals
 * attach one-to-one to a sanction and are resolved by upholding, reducing or overturning it. User
 * changes are queued as user events and staff alerts as audience events in the outbox, for the
 * caller to deliver after the commit.
 */
#include "features/moderation/sanctions.hpp"

#include <boost/json.hpp>

#include "features/moderation/cases.hpp"
#include "features/users/validation.hpp"
#include "http/response.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::moderation {
namespace json = boost::json;

std::vector<store::Migration> migrations() {
    // sanctions.case_id has no foreign key, while appeals.sanction_id is UNIQUE, which allows one
    // appeal per sanction.
    std::vector<store::Migration> list{{"moderation/0001_sanctions_appeals", R"sql(
CREATE TABLE sanctions (
    id {{ID}},
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    permanent INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    starts_at BIGINT NOT NULL,
    ends_at BIGINT,
    case_id BIGINT,
    created_by BIGINT REFERENCES users (id) ON DELETE SET NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    lifted_at BIGINT,
    lifted_by BIGINT REFERENCES users (id) ON DELETE SET NULL,
    lifted_reason TEXT
);
CREATE INDEX sanctions_user ON sanctions (user_id, kind, lifted_at);
CREATE TABLE appeals (
    id {{ID}},
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    sanction_id BIGINT NOT NULL UNIQUE REFERENCES sanctions (id) ON DELETE CASCADE,
    comment TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    decision TEXT,
    resolution_comment TEXT,
    resolved_by BIGINT REFERENCES users (id) ON DELETE SET NULL,
    created_at BIGINT NOT NULL,
    resolved_at BIGINT
);
CREATE INDEX appeals_user ON appeals (user_id, id);
CREATE INDEX appeals_status ON appeals (status, id);
)sql"}};
    // The sanctions migration is listed before the case migrations, fixing their order.
    for (auto& m : case_migrations()) list.push_back(std::move(m));
    return list;
}

namespace {

// Expects every sanction column, as SELECT * in active_ban provides. ends_at and case_id may be
// NULL.
Ban ban_from(const store::Row& r) {
    Ban b;
    b.id = r.integer("id");
    b.user_id = r.integer("user_id");
    b.permanent = r.integer("permanent") != 0;
    b.reason = r.text("reason");
    b.starts_at = r.integer("starts_at");
    b.ends_at = r.opt_integer("ends_at");
    b.case_id = r.opt_integer("case_id");
    return b;
}

void send_to_user(store::Connection& c, std::int64_t user_id, std::string_view event, json::object payload) {
    // Every payload is wrapped in a one-element JSON array before it is queued.
    store::enqueue_user_event(c, user_id, event, json::serialize(json::array{std::move(payload)}));
}

// Used both when a ban's end moves and when it is lifted; for a lift, newExpiresAt is the lift
// time.
json::object restriction_payload(const std::string& reason, std::int64_t new_end) {
    json::object o;
    o["reason"] = reason;
    o["newExpiresAt"] = store::iso8601(new_end);
    return o;
}

// Sanctions are never deleted: setting lifted_at drops the row from the active_ban and active_mute
// queries. An empty actor leaves lifted_by unset.
void end_sanction(store::Connection& c, std::int64_t id, std::optional<std::int64_t> actor, std::string_view why,
                  std::int64_t now) {
    c.exec("UPDATE sanctions SET lifted_at = $1, lifted_by = $2, lifted_reason = $3, updated_at = $1 WHERE id = $4",
           now, actor, why, id);
}

}  // namespace

// In force means not lifted, already started, and either permanent or ending after now; an ends_at
// equal to now counts as ended. When several rows match, the highest id wins.
std::optional<Ban> active_ban(store::Connection& c, std::int64_t user_id, std::int64_t now) {
    auto r = c.exec("SELECT * FROM sanctions WHERE user_id = $1 AND kind = 'ban' AND lifted_at IS NULL "
                    "AND starts_at <= $2 AND (permanent = 1 OR ends_at > $2) ORDER BY id DESC LIMIT 1",
                    user_id, now);
    if (r.empty()) return std::nullopt;
    return ban_from(r.first());
}

json::object banned_body(const Ban& ban) {
    json::object o;
    o["permanent"] = ban.permanent;
    o["reason"] = ban.reason;
    if (!ban.permanent && ban.ends_at) o["bannedUntil"] = store::iso8601(*ban.ends_at);
    return o;
}

Ban suspend(store::Connection& c, std::int64_t user_id, const Suspension& s, std::int64_t now) {
    // The reason and the duration are checked before any write, so a refused request changes
    // nothing.
    const std::string reason = http::trim(s.reason);
    if (reason.empty()) throw http::Error(400, "Indica el motivo de la suspensión.", "REASON_REQUIRED");
    // Hours must be from 1 to 876000 (100 years of 365 days). A permanent ban skips the duration
    // check.
    if (!s.permanent && (s.hours <= 0 || s.hours > 24 * 365 * 100))
        throw http::Error(400, "La duración de la suspensión debe ser un número de horas mayor que cero.",
                          "INVALID_DURATION");

    const auto before = active_ban(c, user_id, now);
    // The previous ban is ended with reason "replaced" by the same actor, so only the new row
    // stays in force.
    if (before) end_sanction(c, before->id, s.actor_id, "replaced", now);

    Ban b;
    b.user_id = user_id;
    b.permanent = s.permanent;
    b.reason = reason;
    b.starts_at = now;
    // For example, 24 hours at now 0 gives ends_at 86400000. A permanent ban keeps ends_at NULL.
    if (!s.permanent) b.ends_at = now + s.hours * 3'600'000;
    b.id = c.exec("INSERT INTO sanctions (user_id, kind, permanent, reason, starts_at, ends_at, created_by, "
                  "created_at, updated_at) VALUES ($1, 'ban', $2, $3, $4, $5, $6, $4, $4) RETURNING id",
                  user_id, b.permanent, b.reason, now, b.ends_at, s.actor_id)
               .first()
               .integer("id");

    // Replacing a ban with a temporary one sends restriction_updated with the new end. A first
    // ban, or any permanent one, sends account_suspended with the banned_body fields.
    if (before && !b.permanent)
        send_to_user(c, user_id, "restriction_updated", restriction_payload(b.reason, *b.ends_at));
    else
        send_to_user(c, user_id, "account_suspended", banned_body(b));
    return b;
}

void lift(store::Connection& c, std::int64_t user_id, std::optional<std::int64_t> actor_id, std::int64_t now) {
    const auto ban = active_ban(c, user_id, now);
    // Lifting when no ban is in force gives 409. The user is then told through
    // restriction_updated, with newExpiresAt set to now.
    if (!ban) throw http::Error(409, "El usuario no tiene ninguna suspensión activa.", "NOT_SUSPENDED");
    end_sanction(c, ban->id, actor_id, "lifted", now);
    send_to_user(c, user_id, "restriction_updated", restriction_payload(ban->reason, now));
}

std::optional<Mute> active_mute(store::Connection& c, std::int64_t user_id, std::int64_t now) {
    auto r = c.exec("SELECT id, permanent, reason, ends_at FROM sanctions WHERE user_id = $1 AND kind = 'mute' "
                    "AND lifted_at IS NULL AND starts_at <= $2 AND (permanent = 1 OR ends_at > $2) "
                    "ORDER BY id DESC LIMIT 1",
                    user_id, now);
    if (r.empty()) return std::nullopt;
    const auto& row = r.first();
    return Mute{row.integer("id"), row.integer("permanent") != 0, row.text("reason"), row.opt_integer("ends_at")};
}

Mute mute(store::Connection& c, std::int64_t user_id, const Suspension& s, std::int64_t now) {
    // Checks only the duration, with the same range as suspend, and queues no event for the user.
    if (!s.permanent && (s.hours <= 0 || s.hours > 24 * 365 * 100))
        throw http::Error(400, "La duración del silencio debe ser un número de horas mayor que cero.",
                          "INVALID_DURATION");
    if (const auto before = active_mute(c, user_id, now)) end_sanction(c, before->id, s.actor_id, "replaced", now);
    Mute m{0, s.permanent, http::trim(s.reason), std::nullopt};
    if (!s.permanent) m.ends_at = now + s.hours * 3'600'000;
    m.id = c.exec("INSERT INTO sanctions (user_id, kind, permanent, reason, starts_at, ends_at, created_by, "
                  "created_at, updated_at) VALUES ($1, 'mute', $2, $3, $4, $5, $6, $4, $4) RETURNING id",
                  user_id, m.permanent, m.reason, now, m.ends_at, s.actor_id)
               .first()
               .integer("id");
    return m;
}

std::int64_t create_appeal(store::Connection& c, std::int64_t user_id, const std::string& comment,
                           std::int64_t now) {
    // Checks the text first, then that a ban is in force and has no appeal yet. Only the ban in
    // force can be appealed, never a mute.
    const std::string text = http::trim(comment);
    if (text.empty())
        throw http::Error(400, "Escribe una justificación antes de enviar.", "COMMENT_REQUIRED");
    // The limit counts bytes of the trimmed text.
    if (text.size() > 4000)
        throw http::Error(400, "La justificación es demasiado larga (4000 caracteres como máximo).",
                          "COMMENT_TOO_LONG");
    const auto ban = active_ban(c, user_id, now);
    if (!ban) throw http::Error(409, "No tienes ninguna sanción activa que apelar.", "NOT_SUSPENDED");
    if (!c.exec("SELECT 1 FROM appeals WHERE sanction_id = $1", ban->id).empty())
        throw http::Error(409, "Ya enviaste una apelación para esta sanción.", "ALREADY_APPEALED");
    const auto id = c.exec("INSERT INTO appeals (user_id, sanction_id, comment, created_at) "
                           "VALUES ($1, $2, $3, $4) RETURNING id",
                           user_id, ban->id, text, now)
                        .first()
                        .integer("id");
    json::object payload;
    // caseId is null for a ban that is not tied to a case.
    if (ban->case_id) payload["caseId"] = *ban->case_id;
    else payload["caseId"] = nullptr;
    payload["appealId"] = id;
    store::enqueue_audience_event(c, "staff", "new_appeal", json::serialize(json::array{payload}));
    return id;
}

std::optional<json::object> current_appeal(store::Connection& c, std::int64_t user_id, std::int64_t now) {
    // Returns only the appeal of the ban in force. Once that ban ends or is lifted, the result is
    // null even though the appeal row remains.
    const auto ban = active_ban(c, user_id, now);
    if (!ban) return std::nullopt;
    auto r = c.exec("SELECT * FROM appeals WHERE sanction_id = $1", ban->id);
    if (r.empty()) return std::nullopt;
    const auto& row = r.first();
    json::object o;
    o["id"] = row.integer("id");
    o["status"] = row.text("status");
    if (auto d = row.opt_text("decision")) o["decision"] = *d;
    else o["decision"] = nullptr;
    if (auto rc = row.opt_text("resolution_comment")) o["resolution_comment"] = *rc;
    else o["resolution_comment"] = nullptr;
    o["comment"] = row.text("comment");
    o["created_at"] = store::iso8601(row.integer("created_at"));
    if (auto at = row.opt_integer("resolved_at")) o["resolved_at"] = store::iso8601(*at);
    else o["resolved_at"] = nullptr;
    return o;
}

std::int64_t open_appeal_of(store::Connection& c, std::int64_t user_id) {
    // Picks the user's newest open appeal by id, or answers 404 when there is none.
    auto r = c.exec("SELECT id FROM appeals WHERE user_id = $1 AND status = 'open' ORDER BY id DESC LIMIT 1",
                    user_id);
    if (r.empty()) throw http::Error(404, "El usuario no tiene ninguna apelación abierta.", "APPEAL_NOT_FOUND");
    return r.first().integer("id");
}

void resolve_appeal(store::Connection& c, std::int64_t appeal_id, const Resolution& res, std::int64_t now) {
    // The decision is checked before any lookup. A reduce needs a positive new_duration_hours.
    if (res.decision != "uphold" && res.decision != "reduce" && res.decision != "overturn")
        throw http::Error(400, "Decisión desconocida: " + res.decision + " (uphold, reduce u overturn).",
                          "INVALID_DECISION");
    if (res.decision == "reduce" && (!res.new_duration_hours || *res.new_duration_hours <= 0))
        throw http::Error(400, "Para reducir la sanción indica la nueva duración en horas (mayor que cero).",
                          "INVALID_DURATION");
    auto r = c.exec("SELECT a.id, a.user_id, a.status, a.sanction_id, s.reason, s.starts_at, s.lifted_at "
                    "FROM appeals a JOIN sanctions s ON s.id = a.sanction_id WHERE a.id = $1",
                    appeal_id);
    if (r.empty()) throw http::Error(404, "No existe la apelación " + std::to_string(appeal_id) + ".", "APPEAL_NOT_FOUND");
    const auto& a = r.first();
    // An appeal that is already resolved cannot be resolved again, so each appeal is decided once.
    if (a.text("status") != "open") throw http::Error(409, "La apelación ya está resuelta.", "APPEAL_RESOLVED");

    const auto user_id = a.integer("user_id");
    const auto sanction_id = a.integer("sanction_id");
    const std::string reason = a.text("reason");
    // If the sanction has already ended, the appeal is still marked resolved but the sanction is
    // left as it is.
    const bool sanction_open = a.is_null("lifted_at");

    c.exec("UPDATE appeals SET status = 'resolved', decision = $1, resolution_comment = $2, resolved_by = $3, "
           "resolved_at = $4 WHERE id = $5",
           res.decision, http::trim(res.comment), res.actor_id, now, appeal_id);

    json::object resolved;
    resolved["decision"] = res.decision;
    resolved["comment"] = http::trim(res.comment);

    if (res.decision == "overturn" && sanction_open) {
        end_sanction(c, sanction_id, res.actor_id, "appeal overturned", now);
    } else if (res.decision == "reduce" && sanction_open) {
        // The new end counts from the ban's start, not from now. For example, a ban started at 0
        // and reduced to 2 hours ends at 7200000, which may already be past, so the ban stops
        // being in force at once.
        const std::int64_t new_end = a.integer("starts_at") + *res.new_duration_hours * 3'600'000;
        c.exec("UPDATE sanctions SET permanent = 0, ends_at = $1, updated_at = $2 WHERE id = $3", new_end, now,
               sanction_id);
        // A reduce returns here after sending both appeal_resolved and restriction_updated.
        // Uphold, overturn, and a reduce of a sanction that has ended all fall through and send
        // appeal_resolved alone.
        send_to_user(c, user_id, "appeal_resolved", std::move(resolved));
        send_to_user(c, user_id, "restriction_updated", restriction_payload(reason, new_end));
        return;
    }
    send_to_user(c, user_id, "appeal_resolved", std::move(resolved));
}

}  // namespace zn::features::moderation

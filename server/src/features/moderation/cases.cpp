/*
 * Creates the rule, case, report and case-log tables, files post reports into one case per
 * content, archives cases whose content is deleted, and serves the reportable-rule and report
 * endpoints. A report flows from the POST route into report_post. report_post asks the
 * ReportTargets hook for the post, validates the request, creates or reuses the case, inserts the
 * report, raises report_count and appends a log row through append_log. The route commits in a
 * write transaction and then calls notify_events, so the staff alert for a new case goes out after
 * the commit.
 */
#include "features/moderation/cases.hpp"

#include <boost/json.hpp>

#include "features/signed_in.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"
#include "http/response.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {
namespace json = boost::json;

// The seeded rules are reportable through the column default of 1. UNIQUE (content_type,
// content_id) keeps one case per content, and UNIQUE (case_id, reporter_id) keeps one report per
// user per case.
std::vector<store::Migration> case_migrations() {
    return {{"moderation/0002_rules_cases_reports", R"sql(
CREATE TABLE moderation_rules (
    id {{ID}},
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    severity TEXT NOT NULL,
    suggested_action TEXT NOT NULL,
    reportable INTEGER NOT NULL DEFAULT 1
);
INSERT INTO moderation_rules (code, name, description, severity, suggested_action) VALUES
    ('spam', 'Spam', 'Publicidad no deseada o contenido repetitivo.', 'low', 'warning'),
    ('inappropriate_content', 'Contenido inapropiado', 'Contenido sexual, violento o desagradable.', 'medium', 'mute'),
    ('harassment', 'Acoso', 'Ataques, intimidación o acoso a otra persona.', 'high', 'ban_temp'),
    ('hate_speech', 'Discurso de odio', 'Odio o discriminación contra grupos de personas.', 'high', 'ban_temp'),
    ('misinformation', 'Desinformación', 'Información falsa que puede causar daño.', 'medium', 'warning'),
    ('copyright_infringement', 'Infracción de derechos de autor', 'Contenido ajeno usado sin permiso.', 'medium', 'warning'),
    ('impersonation', 'Suplantación de identidad', 'Hacerse pasar por otra persona.', 'high', 'ban_temp'),
    ('violence_danger', 'Violencia o peligro', 'Amenazas o incitación a la violencia.', 'critical', 'ban_perm'),
    ('clickbait', 'Clickbait', 'Títulos o contenido engañosos para atraer visitas.', 'low', 'warning'),
    ('community_disrespect', 'Falta de respeto a la comunidad', 'Faltas de respeto a las normas de la comunidad.', 'low', 'warning');
CREATE TABLE moderation_cases (
    id {{ID}},
    content_type TEXT NOT NULL,
    content_id BIGINT NOT NULL,
    target_user_id BIGINT REFERENCES users (id) ON DELETE SET NULL,
    status TEXT NOT NULL DEFAULT 'open',
    priority TEXT NOT NULL DEFAULT 'normal',
    report_count INTEGER NOT NULL DEFAULT 0,
    suggested_rule_id BIGINT REFERENCES moderation_rules (id),
    content_data TEXT NOT NULL,
    archived INTEGER NOT NULL DEFAULT 0,
    archived_at BIGINT,
    assigned_mod_id BIGINT REFERENCES users (id) ON DELETE SET NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    UNIQUE (content_type, content_id)
);
CREATE INDEX moderation_cases_status ON moderation_cases (status, created_at);
CREATE TABLE moderation_reports (
    id {{ID}},
    case_id BIGINT NOT NULL REFERENCES moderation_cases (id) ON DELETE CASCADE,
    reporter_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    rule_id BIGINT NOT NULL REFERENCES moderation_rules (id),
    comment TEXT,
    created_at BIGINT NOT NULL,
    UNIQUE (case_id, reporter_id)
);
CREATE TABLE moderation_case_logs (
    id {{ID}},
    case_id BIGINT NOT NULL REFERENCES moderation_cases (id) ON DELETE CASCADE,
    action_type TEXT NOT NULL,
    reason_code TEXT,
    evidence_snapshot TEXT,
    mod_id BIGINT REFERENCES users (id) ON DELETE SET NULL,
    mod_comment TEXT,
    duration_hours BIGINT,
    decision TEXT,
    created_at BIGINT NOT NULL
);
CREATE INDEX moderation_case_logs_case ON moderation_case_logs (case_id, id);
)sql"}};
}

namespace {
// Writes one case log row with mod_id left unset. This is the form used for reports and author
// deletions. The evidence object is stored as serialized JSON text in evidence_snapshot.
void append_log(store::Connection& c, std::int64_t case_id, std::string_view action, const std::string& reason_code,
                const json::object& evidence, const std::string& comment, std::int64_t now) {
    c.exec("INSERT INTO moderation_case_logs (case_id, action_type, reason_code, evidence_snapshot, mod_comment, "
           "created_at) VALUES ($1, $2, $3, $4, $5, $6)",
           case_id, action, reason_code, json::serialize(evidence), comment, now);
}
}  // namespace

// All checks run before any write: post lookup, target match, self-report, rule, comment length. A
// thrown http::Error therefore happens before this call inserts anything.
ReportOutcome report_post(store::Connection& c, const ReportTargets& targets, const Report& r, std::int64_t now) {
    // An unset post hook is treated like a missing post and gives 404. The hook itself may throw
    // when the reporter may not see the post.
    const auto content = targets.post ? targets.post(c, r.reporter, r.content_id) : std::nullopt;
    if (!content) throw http::Error(404, "La publicación no existe.", "POST_NOT_FOUND");
    // target_user is optional. When the client names one, it is compared with the author returned
    // by the hook, not with anything else in the request.
    if (r.target_user && *r.target_user != content->author_id)
        throw http::Error(400, "El usuario reportado no es el autor de la publicación.", "TARGET_MISMATCH");
    if (content->author_id == r.reporter)
        throw http::Error(400, "No puedes reportar tu propia publicación.", "SELF_REPORT");
    // An unknown rule id and a non-reportable one both give INVALID_RULE. The rule's code is kept
    // for the evidence and the log's reason_code.
    const auto rule = c.exec("SELECT id, code FROM moderation_rules WHERE id = $1 AND reportable = 1", r.rule_id);
    if (rule.empty()) throw http::Error(400, "Por favor, selecciona un motivo.", "INVALID_RULE");
    const std::string comment = http::trim(r.comment);
    // The limit counts bytes of the trimmed text, so multibyte letters use more than one unit
    // each.
    if (comment.size() > 2000) throw http::Error(400, "El motivo adicional es demasiado largo.", "COMMENT_TOO_LONG");

    ReportOutcome out;
    // The lookup does not filter on archived, so it also matches a case that has already been
    // archived.
    const auto existing = c.exec("SELECT id FROM moderation_cases WHERE content_type = 'post' AND content_id = $1",
                                 r.content_id);
    if (existing.empty()) {
        // A new case stores the content snapshot in content_data and starts at report_count 0; the
        // increment below brings it to 1. created_at and updated_at both take now.
        out.case_id = c.exec("INSERT INTO moderation_cases (content_type, content_id, target_user_id, "
                             "suggested_rule_id, content_data, created_at, updated_at) "
                             "VALUES ('post', $1, $2, $3, $4, $5, $5) RETURNING id",
                             r.content_id, content->author_id, r.rule_id, json::serialize(content->data), now)
                          .first()
                          .integer("id");
        out.new_case = true;
    } else {
        out.case_id = existing.first().integer("id");
        // Duplicates are checked only on an existing case, because a case created just above has
        // no reports yet. The table's UNIQUE (case_id, reporter_id) backs the same rule.
        if (!c.exec("SELECT 1 FROM moderation_reports WHERE case_id = $1 AND reporter_id = $2", out.case_id, r.reporter)
                 .empty())
            throw http::Error(409, "Ya reportaste esta publicación.", "ALREADY_REPORTED");
    }
    // An empty trimmed comment is stored as NULL rather than as an empty string.
    c.exec("INSERT INTO moderation_reports (case_id, reporter_id, rule_id, comment, created_at) "
           "VALUES ($1, $2, $3, $4, $5)",
           out.case_id, r.reporter, r.rule_id, comment.empty() ? std::nullopt : std::optional<std::string>(comment), now);
    c.exec("UPDATE moderation_cases SET report_count = report_count + 1, updated_at = $2 WHERE id = $1", out.case_id, now);
    // The count is read back from the table after the increment, so the returned number is the
    // stored total, e.g. 3 when two reports came before.
    out.report_count = c.exec("SELECT report_count FROM moderation_cases WHERE id = $1", out.case_id).first().integer("report_count");

    json::object evidence{{"reportNumber", out.report_count},
                          {"reporterId", r.reporter},
                          {"ruleCode", rule.first().text("code")},
                          {"comment", comment}};
    // The log comment is "Reporte (#1)" for a new case; otherwise it carries the running number,
    // e.g. the third report logs "Reporte adicional (#3)".
    append_log(c, out.case_id, "report", rule.first().text("code"), evidence,
               out.new_case ? "Reporte (#1)" : "Reporte adicional (#" + std::to_string(out.report_count) + ")", now);
    // Only the first report of a content alerts the staff; later reports only raise the count and
    // add a log row.
    if (out.new_case)
        store::enqueue_audience_event(c, "staff", "new_mod_case",
                                      json::serialize(json::array{json::object{{"caseId", out.case_id}}}));
    return out;
}

// Only a case not yet archived is touched, so a repeat call returns early and logs nothing.
// Content with no case is a no-op.
void archive_content(store::Connection& c, std::string_view type, std::int64_t content_id, std::int64_t now) {
    const auto r = c.exec("SELECT id FROM moderation_cases WHERE content_type = $1 AND content_id = $2 AND archived = 0",
                          std::string(type), content_id);
    if (r.empty()) return;
    const auto case_id = r.first().integer("id");
    c.exec("UPDATE moderation_cases SET archived = 1, archived_at = $2, updated_at = $2 WHERE id = $1", case_id, now);
    // The log row has an empty reason code and empty evidence.
    append_log(c, case_id, "content_deleted", "", {}, "Contenido eliminado por su autor; se conserva archivado.", now);
}

json::array reportable_rules(store::Connection& c) {
    json::array out;
    // Rules are listed in id order; the client gets id, code and name only.
    for (const auto& r : c.exec("SELECT id, code, name FROM moderation_rules WHERE reportable = 1 ORDER BY id").rows)
        out.push_back(json::object{{"id", r.integer("id")}, {"code", r.text("code")}, {"name", r.text("name")}});
    return out;
}

void install_reports(FeatureContext& ctx) {
    const auto& s = ctx.services;
    // targets is taken from the hooks at install time and captured by value into the report
    // handler. It is dereferenced on each request, not here.
    auto targets = ctx.hooks.get<ReportTargets>();
    ctx.router.add("GET", "/app/api/moderation/rules/reportable", http::chain(ctx.guards.signed_in, [&s](http::Request&) {
                       // This is a plain read through with_connection; no write transaction is
                       // needed to list rules.
                       auto rules = store::with_connection(s.db, [](store::Connection& c) { return reportable_rules(c); });
                       return http::json_ok({{"rules", std::move(rules)}});
                   }));
    ctx.router.add("POST", "/app/api/moderation/report", http::chain(ctx.guards.signed_in, [&s, targets](http::Request& req) {
                       const auto body = http::parse_json_object(req);
                       Report r;
                       r.reporter = user_id_of(req);
                       r.target_user = http::id_field(body, "targetUserId", "el usuario");
                       const auto content = http::id_field(body, "messageId", "la publicación");
                       const auto rule = http::id_field(body, "ruleId", "el motivo");
                       // messageId carries the post id. A missing post or rule id is refused here,
                       // before the database is touched.
                       if (!content) throw http::Error(400, "Falta la publicación reportada.", "INVALID_ID");
                       if (!rule) throw http::Error(400, "Por favor, selecciona un motivo.", "INVALID_RULE");
                       r.content_id = *content;
                       r.rule_id = *rule;
                       r.comment = http::text_field(body, "additionalComment");
                       const auto out = store::with_write(
                           s.db, [&](store::Connection& c) { return report_post(c, *targets, r, store::now_ms()); });
                       // notify_events runs after with_write has returned, so the "new_mod_case"
                       // alert for a new case is sent only once the case is committed.
                       s.notify_events();
                       return http::json_ok({{"message", "Reporte enviado. Gracias por ayudarnos a mantener la comunidad segura."},
                                             {"caseId", out.case_id},
                                             {"report_count", out.report_count}});
                   }));
}

}  // namespace zn::features::moderation

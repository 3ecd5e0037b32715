#pragma once
// Reports of content and the moderation cases they open. Every reported piece of content has one
// case; each report adds to its `report_count` and to its log, which is only ever appended to.
// The first report of a content opens the case and tells the staff ("new_mod_case" {caseId}).
// The case keeps a copy of the content taken when it was reported, so the content stays readable
// in its case ("archived") after its author deletes it.
//
// The reported content belongs to later features: they describe it through ReportTargets, which
// they fill through FeatureContext::hooks.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/feature.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::moderation {

std::vector<store::Migration> case_migrations();

struct ReportedContent {
    std::int64_t author_id = 0;
    boost::json::object data;  // the content as the case shows it
};

// Filled by the feature that owns the content: the content the reporter may see, or nullopt when
// it does not exist; throws http::Error when the reporter may not see it.
struct ReportTargets {
    std::function<std::optional<ReportedContent>(store::Connection&, std::int64_t reporter, std::int64_t id)> post;
};

struct Report {
    std::int64_t reporter = 0;
    std::optional<std::int64_t> target_user;  // as the client named it; must be the content's author
    std::int64_t content_id = 0;
    std::int64_t rule_id = 0;
    std::string comment;
};

struct ReportOutcome {
    std::int64_t case_id = 0;
    bool new_case = false;
    std::int64_t report_count = 0;
};

// Files a report of a post. Refused: unknown post (404), a `target_user` that is not its author,
// one's own post, an unknown or not reportable rule (400), a second report of the same user (409).
ReportOutcome report_post(store::Connection& c, const ReportTargets& targets, const Report& r, std::int64_t now);

// Marks the case of the content archived (the content itself is being deleted); no case, nothing.
void archive_content(store::Connection& c, std::string_view type, std::int64_t content_id, std::int64_t now);

// The rules a user may report for: {id, code, name}.
boost::json::array reportable_rules(store::Connection& c);

// GET /app/api/moderation/rules/reportable and POST /app/api/moderation/report; installed by the
// feature that fills ReportTargets.
void install_reports(FeatureContext& ctx);

}  // namespace zn::features::moderation

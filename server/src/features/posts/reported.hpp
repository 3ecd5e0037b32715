#pragma once
// Posts as the moderation feature sees them: what a report of a post copies into its case, and the
// case's archive mark when a reported post is deleted.
#include <cstdint>

#include "features/feature.hpp"
#include "store/database.hpp"

namespace zn::features::posts {

// Fills moderation::ReportTargets and adds the report routes.
void install_reports(FeatureContext& ctx);
// Marks the case of the post archived, if it was reported (call before deleting it).
void archive_reported(store::Connection& c, std::int64_t post_id);

}  // namespace zn::features::posts

/*
 * Connects posts to the moderation feature. install_reports sets the post entry of
 * moderation::ReportTargets, which turns a reported post id into a ReportedContent snapshot, and
 * then lets moderation add its routes. archive_reported stamps the post's case with the current
 * time through moderation::archive_content.
 */
#include "features/posts/reported.hpp"

#include <boost/json.hpp>

#include "features/moderation/cases.hpp"
#include "features/posts/records.hpp"
#include "store/time.hpp"

namespace zn::features::posts {

void install_reports(FeatureContext& ctx) {
    ctx.hooks.get<moderation::ReportTargets>()->post = [](store::Connection& c, std::int64_t reporter,
                                                          std::int64_t id) -> std::optional<moderation::ReportedContent> {
        // An unknown post yields nullopt before visible_record is called, since that call would
        // throw its 404. A post the reporter may not see still throws 403 from visible_record.
        if (c.exec("SELECT 1 FROM posts WHERE id = $1", id).empty()) return std::nullopt;
        auto record = visible_record(c, reporter, id);
        moderation::ReportedContent out;
        out.author_id = record.at("user_id").as_int64();
        // The viewer's own marks say nothing about the content.
        for (const auto* key : {"is_liked_by_user", "is_saved_by_user", "viewer_is_community_admin"}) record.erase(key);
        // boost::json operator[] inserts a null "poll" when the record has none, so the copied
        // data carries the key either way. Only an object gets its my_votes removed.
        if (record["poll"].is_object()) record["poll"].as_object().erase("my_votes");
        out.data = {{"type", "post"}, {"data", std::move(record)}};
        return out;
    };
    moderation::install_reports(ctx);
}

void archive_reported(store::Connection& c, std::int64_t post_id) {
    moderation::archive_content(c, "post", post_id, store::now_ms());
}

}  // namespace zn::features::posts

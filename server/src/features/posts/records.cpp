/*
 * Builds the JSON records of posts in the shape the page reads, and checks whether a viewer may
 * see a post. records() takes a list of post ids and runs batched queries: the posts with the
 * viewer's like and save flags, their mentions, their polls, and the poll options and votes. It
 * joins these in memory by post id and returns them in the order of the given ids. The listing
 * functions select ids with visible_condition and pass them to records(). check_visible guards
 * single-post reads.
 */
#include "features/posts/records.hpp"

#include <boost/json.hpp>

#include <map>

#include "features/posts/visibility.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::posts {
namespace json = boost::json;

// Builds the numbered parameter list for an IN clause. Example: first 2 and count 3 give "$2, $3,
// $4"; count 0 gives an empty string.
std::string placeholders(std::size_t first, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        out += "$" + std::to_string(first + i);
    }
    return out;
}

namespace {

json::value opt_text(const store::Row& r, std::string_view column) {
    if (auto v = r.opt_text(column)) return json::string(*v);
    return nullptr;
}

// Runs `sql` whose "{IN}" is replaced by placeholders for `ids` after the leading parameters.
store::Result query_in(store::Connection& c, std::string sql, std::vector<store::Value> leading,
                       const std::vector<std::int64_t>& ids) {
    // The ids take the numbers after the leading parameters: with leading {viewer}, ids 7 and 9
    // become $2 and $3. sql must contain "{IN}". The callers in this file return early on an empty
    // id list before reaching here.
    sql.replace(sql.find("{IN}"), 4, placeholders(leading.size() + 1, ids.size()));
    for (auto id : ids) leading.emplace_back(id);
    return c.query(sql, leading);
}

// Poll records by poll id, for the polls whose rows are given.
std::map<std::int64_t, json::object> polls_of(store::Connection& c, std::int64_t viewer,
                                              const std::vector<store::Row>& polls) {
    // Each poll starts with zero votes and empty lists, so a poll nobody has voted on still gets
    // every field.
    std::map<std::int64_t, json::object> out;
    if (polls.empty()) return out;
    std::vector<std::int64_t> ids;
    for (const auto& p : polls) {
        const auto id = p.integer("id");
        ids.push_back(id);
        json::object o;
        o["poll_id"] = id;
        o["question"] = p.text("question");
        o["allow_multiple"] = p.integer("allow_multiple") != 0;
        o["audience"] = p.text("audience");
        if (auto at = p.opt_integer("expires_at")) o["expires_at"] = store::iso8601(*at);
        else o["expires_at"] = nullptr;
        o["total_votes"] = 0;
        o["my_votes"] = json::array{};
        o["options"] = json::array{};
        out.emplace(id, std::move(o));
    }
    // Vote counts per option come from a correlated subquery. Ordering by position keeps the
    // options in creation order within each poll.
    for (const auto& r : query_in(c,
                                  "SELECT o.id, o.poll_id, o.option_text, o.image_url, "
                                  "(SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id) AS votes "
                                  "FROM poll_options o WHERE o.poll_id IN ({IN}) ORDER BY o.poll_id, o.position",
                                  {}, ids)
                             .rows) {
        json::object opt;
        opt["option_id"] = r.integer("id");
        opt["option_text"] = r.text("option_text");
        opt["votes"] = r.integer("votes");
        opt["image_url"] = opt_text(r, "image_url");
        out[r.integer("poll_id")]["options"].as_array().push_back(std::move(opt));
    }
    // total_votes counts distinct voters, not votes. On a multiple-choice poll where one person
    // picks two options, each option shows 1 vote and total_votes is also 1.
    for (const auto& r : query_in(c,
                                  "SELECT poll_id, COUNT(DISTINCT user_id) AS voters FROM poll_votes "
                                  "WHERE poll_id IN ({IN}) GROUP BY poll_id",
                                  {}, ids)
                             .rows)
        out[r.integer("poll_id")]["total_votes"] = r.integer("voters");
    // my_votes lists the viewer's chosen option ids in option order. Here $1 is the viewer and the
    // poll ids follow.
    for (const auto& r : query_in(c,
                                  "SELECT v.poll_id, v.option_id FROM poll_votes v JOIN poll_options o ON o.id = v.option_id "
                                  "WHERE v.user_id = $1 AND v.poll_id IN ({IN}) ORDER BY v.poll_id, o.position",
                                  {viewer}, ids)
                             .rows)
        out[r.integer("poll_id")]["my_votes"].as_array().push_back(r.integer("option_id"));
    return out;
}

}  // namespace

json::array records(store::Connection& c, std::int64_t viewer, const std::vector<std::int64_t>& ids) {
    json::array out;
    if (ids.empty()) return out;
    const auto rows = query_in(
        c,
        "SELECT p.id, p.user_id, p.community_id, p.content, p.image_url, p.video_id, p.video_url, p.video_thumb, "
        "p.music_title, p.music_author, p.music_thumb, p.music_preview_url, p.likes_count, p.comments_count, "
        "p.shares_count, p.created_at, u.username, u.profile_pic_url, "
        "CASE WHEN EXISTS (SELECT 1 FROM post_likes l WHERE l.post_id = p.id AND l.user_id = $1) THEN 1 ELSE 0 END AS liked, "
        "CASE WHEN EXISTS (SELECT 1 FROM post_saves s WHERE s.post_id = p.id AND s.user_id = $1) THEN 1 ELSE 0 END AS saved "
        "FROM posts p JOIN users u ON u.id = p.user_id WHERE p.id IN ({IN})",
        {viewer}, ids);

    // Mentions come back sorted by position, so each post's list keeps the order in which users
    // were tagged.
    std::map<std::int64_t, json::array> mentions;
    for (const auto& r : query_in(c,
                                  "SELECT m.post_id, u.id, u.username, u.profile_pic_url FROM post_mentions m "
                                  "JOIN users u ON u.id = m.user_id WHERE m.post_id IN ({IN}) "
                                  "ORDER BY m.post_id, m.position",
                                  {}, ids)
                             .rows)
        mentions[r.integer("post_id")].push_back(json::object{
            {"id", r.integer("id")}, {"username", r.text("username")}, {"profile_pic_url", r.text("profile_pic_url")}});

    const auto poll_rows =
        query_in(c, "SELECT id, post_id, question, allow_multiple, audience, expires_at FROM polls WHERE post_id IN ({IN})",
                 {}, ids);
    auto polls = polls_of(c, viewer, poll_rows.rows);
    std::map<std::int64_t, std::int64_t> poll_of_post;
    for (const auto& r : poll_rows.rows) poll_of_post[r.integer("post_id")] = r.integer("id");

    std::map<std::int64_t, json::object> by_id;
    for (const auto& r : rows.rows) {
        const auto id = r.integer("id");
        const auto community = r.opt_integer("community_id");
        json::object o;
        o["post_id"] = id;
        o["user_id"] = r.integer("user_id");
        o["username"] = r.text("username");
        o["profile_pic_url"] = r.text("profile_pic_url");
        o["created_at"] = store::iso8601(r.integer("created_at"));
        o["content"] = r.text("content");
        o["image_url"] = opt_text(r, "image_url");
        o["video_id"] = opt_text(r, "video_id");
        // video_url and video_thumb appear only for posts that have a video URL. image_url and
        // video_id are always present, possibly null.
        if (!r.is_null("video_url")) {
            o["video_url"] = r.text("video_url");
            o["video_thumb"] = opt_text(r, "video_thumb");
        }
        o["total_likes"] = r.integer("likes_count");
        o["total_comments"] = r.integer("comments_count");
        o["shares_count"] = r.integer("shares_count");
        o["is_liked_by_user"] = r.integer("liked") != 0;
        o["is_saved_by_user"] = r.integer("saved") != 0;
        // The admin flag is computed separately for each post. For a post outside any community,
        // no community id is passed.
        o["viewer_is_community_admin"] = administers(c, viewer, community);
        if (community) o["community_id"] = *community;
        auto m = mentions.find(id);
        o["mentioned_users"] = m == mentions.end() ? json::array{} : std::move(m->second);
        auto p = poll_of_post.find(id);
        if (p != poll_of_post.end()) o["poll"] = std::move(polls[p->second]);
        else o["poll"] = nullptr;
        // All four music fields are included together when a title is stored, matching
        // insert_post, which writes all four or none.
        if (!r.is_null("music_title")) {
            o["music_title"] = r.text("music_title");
            o["music_author"] = r.text("music_author");
            o["music_thumb"] = r.text("music_thumb");
            o["music_preview_url"] = r.text("music_preview_url");
        }
        by_id.emplace(id, std::move(o));
    }
    // by_id is keyed and sorted by id, so this loop restores the caller's order. Ids with no post
    // row are left out.
    for (auto id : ids) {
        auto it = by_id.find(id);
        if (it != by_id.end()) out.push_back(std::move(it->second));
    }
    return out;
}

// Returns the post's author so callers can use it without another query. A missing post gives 404
// before any 403.
std::int64_t check_visible(store::Connection& c, std::int64_t viewer, std::int64_t post_id) {
    const auto r = c.exec("SELECT user_id, community_id FROM posts WHERE id = $1", post_id);
    if (r.empty()) throw http::Error(404, "La publicación no existe.", "POST_NOT_FOUND");
    if (!may_see(c, viewer, r.first().opt_integer("community_id")))
        throw http::Error(403, "Esta publicación pertenece a una comunidad privada a la que no perteneces.",
                          "POST_RESTRICTED");
    return r.first().integer("user_id");
}

json::object visible_record(store::Connection& c, std::int64_t viewer, std::int64_t post_id) {
    check_visible(c, viewer, post_id);
    // check_visible has just shown that the post exists, so the list holds it at index 0.
    auto list = records(c, viewer, {post_id});
    return std::move(list.at(0).as_object());
}

// Reuses polls_of for a single poll and returns its totals under camelCase keys.
json::object poll_results(store::Connection& c, std::int64_t viewer, std::int64_t poll_id) {
    const auto rows =
        c.exec("SELECT id, post_id, question, allow_multiple, audience, expires_at FROM polls WHERE id = $1", poll_id);
    auto polls = polls_of(c, viewer, rows.rows);
    auto& p = polls.at(poll_id);
    return {{"totalVotes", p["total_votes"]}, {"myVotes", p["my_votes"]}, {"options", p["options"]}};
}

namespace {
json::array listed(store::Connection& c, std::int64_t viewer, const store::Result& r) {
    std::vector<std::int64_t> ids;
    for (const auto& row : r.rows) ids.push_back(row.integer("id"));
    return records(c, viewer, ids);
}
}  // namespace

json::array user_posts(store::Connection& c, std::int64_t viewer, std::int64_t author) {
    // visible_condition(1) uses $1, the viewer, so the author is bound as $2. Posts come newest
    // first, with the id breaking ties on equal times, and records() keeps that order.
    return listed(c, viewer,
                  c.exec("SELECT p.id FROM posts p WHERE p.user_id = $2 AND " + visible_condition(1) +
                             " ORDER BY p.created_at DESC, p.id DESC",
                         viewer, author));
}

json::array saved_posts(store::Connection& c, std::int64_t viewer) {
    // Ordered by when the viewer saved each post, not by when it was posted.
    return listed(c, viewer,
                  c.exec(std::string("SELECT p.id FROM post_saves s JOIN posts p ON p.id = s.post_id "
                                     "WHERE s.user_id = $1 AND ") +
                             visible_condition(1) + " ORDER BY s.created_at DESC, p.id DESC",
                         viewer));
}

}  // namespace zn::features::posts

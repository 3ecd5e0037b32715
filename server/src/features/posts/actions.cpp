/*
 * Carries out a user's actions on a post, each starting with a visibility or ownership check so
 * that a hidden or missing post fails before any write. Likes and saves share toggle_mark, which
 * flips the user's row in a mark table and recounts. Shares are inserted once per user and bump a
 * counter. A vote checks the poll, its options and the voter before inserting one row per chosen
 * option, and a deletion collects the post's file paths before removing the post row.
 */
#include "features/posts/actions.hpp"

#include <boost/json.hpp>

#include <set>

#include "features/posts/records.hpp"
#include "features/posts/reported.hpp"
#include "features/posts/visibility.hpp"
#include "features/social/follows.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::posts {
namespace json = boost::json;

namespace {

// Adds or removes the user's row in a mark table; keeps the post's counter column in step.
bool toggle_mark(store::Connection& c, const std::string& table, const std::string& counter, std::int64_t user,
                 std::int64_t post_id) {
    // check_visible throws for a post the user may not see, so nothing below runs.
    check_visible(c, user, post_id);
    // Deleting first decides the direction: an existing row turns the mark off, otherwise a row is
    // inserted. Example: the first call inserts and returns true, the second deletes and returns
    // false.
    const bool removed =
        c.exec("DELETE FROM " + table + " WHERE post_id = $1 AND user_id = $2", post_id, user).changes > 0;
    if (!removed)
        c.exec("INSERT INTO " + table + " (post_id, user_id, created_at) VALUES ($1, $2, $3)", post_id, user,
               store::now_ms());
    // The counter is recomputed with COUNT(*) rather than moved by one, so after each toggle the
    // column equals the table's row count. Saves pass an empty counter and skip this step.
    if (!counter.empty())
        c.exec("UPDATE posts SET " + counter + " = (SELECT COUNT(*) FROM " + table + " WHERE post_id = $1) WHERE id = $1",
               post_id);
    return !removed;
}

}  // namespace

bool toggle_like(store::Connection& c, std::int64_t user, std::int64_t post_id) {
    return toggle_mark(c, "post_likes", "likes_count", user, post_id);
}

bool toggle_save(store::Connection& c, std::int64_t user, std::int64_t post_id) {
    return toggle_mark(c, "post_saves", "", user, post_id);
}

bool count_share(store::Connection& c, std::int64_t user, std::int64_t post_id) {
    check_visible(c, user, post_id);
    // ON CONFLICT turns a repeated share into a no-op with 0 changes, so shares_count grows once
    // per user.
    const auto added = c.exec("INSERT INTO post_shares (post_id, user_id, created_at) VALUES ($1, $2, $3) "
                              "ON CONFLICT (post_id, user_id) DO NOTHING",
                              post_id, user, store::now_ms())
                           .changes;
    if (added > 0) c.exec("UPDATE posts SET shares_count = shares_count + 1 WHERE id = $1", post_id);
    return added > 0;
}

json::object vote(store::Connection& c, std::int64_t user, std::int64_t post_id,
                  const std::vector<std::int64_t>& option_ids, std::int64_t now) {
    const auto author = check_visible(c, user, post_id);
    const auto r = c.exec("SELECT id, allow_multiple, audience, expires_at FROM polls WHERE post_id = $1", post_id);
    if (r.empty()) throw http::Error(404, "Esta publicación no tiene encuesta.", "POLL_NOT_FOUND");
    const auto& poll = r.first();
    const auto poll_id = poll.integer("id");
    // A poll whose end equals now is already closed.
    if (auto end = poll.opt_integer("expires_at"); end && *end <= now)
        throw http::Error(400, "La encuesta ha finalizado.", "POLL_CLOSED");
    if (option_ids.empty()) throw http::Error(400, "Elige al menos una opción.", "INVALID_OPTION");
    if (option_ids.size() > 1 && poll.integer("allow_multiple") == 0)
        throw http::Error(400, "En esta encuesta solo se puede elegir una opción.", "SINGLE_CHOICE");
    std::set<std::int64_t> own;
    // own holds this poll's option ids, and chosen catches repeats: [4, 4] fails on the second 4.
    for (const auto& o : c.exec("SELECT id FROM poll_options WHERE poll_id = $1", poll_id).rows) own.insert(o.integer("id"));
    std::set<std::int64_t> chosen;
    for (const auto id : option_ids)
        if (!own.contains(id) || !chosen.insert(id).second)
            throw http::Error(400, "La opción elegida no es de esta encuesta.", "INVALID_OPTION");
    // The author can vote in their own followers-only poll without following themselves.
    if (poll.text("audience") == "followers" && user != author && !social::is_following(c, user, author))
        throw http::Error(403, "Solo los seguidores del autor pueden votar en esta encuesta.", "FOLLOWERS_ONLY");
    // This check comes after option validation, so a bad option answers 400 even for a user who
    // has already voted.
    if (!c.exec("SELECT 1 FROM poll_votes WHERE poll_id = $1 AND user_id = $2", poll_id, user).empty())
        throw http::Error(409, "Ya has votado en esta encuesta.", "ALREADY_VOTED");
    // The inserts iterate the set, so options are written in ascending id order.
    for (const auto id : chosen)
        c.exec("INSERT INTO poll_votes (poll_id, option_id, user_id, created_at) VALUES ($1, $2, $3, $4)", poll_id, id,
               user, now);
    return poll_results(c, user, poll_id);
}

std::vector<std::string> delete_post(store::Connection& c, std::int64_t user, std::int64_t post_id) {
    const auto r = c.exec("SELECT user_id, community_id FROM posts WHERE id = $1", post_id);
    if (r.empty()) throw http::Error(404, "La publicación no existe.", "POST_NOT_FOUND");
    const auto& row = r.first();
    // community_id may be null for a post outside any community; it is passed to administers as it
    // stands.
    if (row.integer("user_id") != user && !administers(c, user, row.opt_integer("community_id")))
        throw http::Error(403, "Solo su autor puede eliminar esta publicación.", "NOT_AUTHOR");
    // The reported post is archived before its row is deleted.
    archive_reported(c, post_id);
    std::vector<std::string> files;
    // The paths are read before the post row is deleted.
    for (const auto& f : c.exec("SELECT path FROM post_files WHERE post_id = $1", post_id).rows)
        files.push_back(f.text("path"));
    c.exec("DELETE FROM posts WHERE id = $1", post_id);
    return files;
}

}  // namespace zn::features::posts

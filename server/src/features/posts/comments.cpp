/*
 * Reads, adds and removes the comments of a post. Listing first checks that the viewer may see the
 * post. It then loads every comment of the post newest first and groups them under their parent
 * id, so that a depth-first walk emits each comment followed by its replies. Adding checks
 * visibility, rewrites mention markup against the users table, checks length and parent, inserts
 * the row, recounts the post's comment counter and notifies each person at most once. Deleting is
 * allowed only for the comment's author and recounts the counter afterwards.
 */
#include "features/posts/comments.hpp"

#include <boost/json.hpp>

#include <functional>
#include <map>
#include <set>

#include "features/notifications/notifications.hpp"
#include "features/posts/records.hpp"
#include "features/posts/text.hpp"
#include "http/params.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::posts {
namespace json = boost::json;

json::array list_comments(store::Connection& c, std::int64_t viewer, std::int64_t post_id) {
    check_visible(c, viewer, post_id);
    const auto rows = c.exec("SELECT k.id, k.parent_comment_id, k.user_id, k.content, k.created_at, u.username, "
                             "u.profile_pic_url FROM post_comments k JOIN users u ON u.id = k.user_id "
                             "WHERE k.post_id = $1 ORDER BY k.id DESC",
                             post_id);
    // Rows arrive with the highest id first, and each bucket keeps that order. Example: comment 1
    // at top level, comment 2 replying to 1 and comment 3 at top level arrive as 3, 2, 1, so
    // children[0] = [3, 1] and children[1] = [2].
    std::map<std::int64_t, std::vector<const store::Row*>> children;  // parent (0: top level) -> newest first
    for (const auto& r : rows.rows) children[r.opt_integer("parent_comment_id").value_or(0)].push_back(&r);
    json::array out;
    // A pre-order walk: each comment is pushed before its replies, which gives 3, 1, 2 for the
    // example above. A comment is emitted only if its chain of parents reaches a top-level comment
    // among this post's rows.
    std::function<void(std::int64_t)> walk = [&](std::int64_t parent) {
        auto it = children.find(parent);
        if (it == children.end()) return;
        for (const auto* r : it->second) {
            json::object o;
            o["comment_id"] = r->integer("id");
            if (auto p = r->opt_integer("parent_comment_id")) o["parent_comment_id"] = *p;
            else o["parent_comment_id"] = nullptr;
            o["user_id"] = r->integer("user_id");
            o["username"] = r->text("username");
            o["profile_pic_url"] = r->text("profile_pic_url");
            o["content"] = r->text("content");
            o["created_at"] = store::iso8601(r->integer("created_at"));
            out.push_back(std::move(o));
            walk(r->integer("id"));
        }
    };
    walk(0);
    return out;
}

// Scans for "[M:", reads the id up to the next colon and the name up to the next ']'. Example: "hi
// [M:12:bob]" becomes "hi [M:12:alice]" when user 12 is now named alice, and 12 is appended to
// `mentioned`. It becomes "hi @bob" when no user 12 exists.
std::string rewrite_mentions(store::Connection& c, const std::string& content, std::vector<std::int64_t>* mentioned) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto start = content.find("[M:", pos);
        if (start == std::string::npos) break;
        const auto colon = content.find(':', start + 3);
        const auto end = colon == std::string::npos ? std::string::npos : content.find(']', colon + 1);
        const auto id = colon == std::string::npos ? std::nullopt
                                                   : http::parse_id(std::string_view(content).substr(start + 3, colon - start - 3));
        // Markup without a parsable id or a closing bracket is kept as text. The "[M:" is copied
        // and scanning resumes just after it, so the loop always moves forward.
        if (!id || end == std::string::npos) {
            out.append(content, pos, start + 3 - pos);
            pos = start + 3;
            continue;
        }
        out.append(content, pos, start - pos);
        const auto user = c.exec("SELECT username FROM users WHERE id = $1", *id);
        if (user.empty()) {
            out += "@" + content.substr(colon + 1, end - colon - 1);
        } else {
            out += "[M:" + std::to_string(*id) + ":" + user.first().text("username") + "]";
            // Only existing users are collected. The same id may be appended more than once; the
            // `told` set in add_comment drops the repeats.
            if (mentioned) mentioned->push_back(*id);
        }
        pos = end + 1;
    }
    out.append(content, pos, std::string::npos);
    return out;
}

std::int64_t add_comment(store::Connection& c, std::int64_t author, std::int64_t post_id, const std::string& raw,
                         std::optional<std::int64_t> parent, std::int64_t now) {
    // Throws 404 or 403 before any other work. The value it returns, the post's author, is the
    // recipient of "new_comment".
    const auto post_author = check_visible(c, author, post_id);
    std::vector<std::int64_t> mentioned;
    const std::string content = rewrite_mentions(c, http::trim(raw), &mentioned);
    // Emptiness is checked after trimming and rewriting. The length limit counts the rewritten
    // markup, so a user's current name changes the count.
    if (content.empty()) throw http::Error(400, "El comentario está vacío.", "EMPTY_COMMENT");
    if (utf16_length(content) > kMaxComment) throw http::Error(400, "El comentario es demasiado largo.", "COMMENT_TOO_LONG");
    std::optional<std::int64_t> parent_author;
    if (parent) {
        // The parent must belong to this same post; a comment id from another post is rejected as
        // not found.
        const auto p = c.exec("SELECT user_id FROM post_comments WHERE id = $1 AND post_id = $2", *parent, post_id);
        if (p.empty()) throw http::Error(400, "El comentario al que respondes no existe.", "PARENT_NOT_FOUND");
        parent_author = p.first().integer("user_id");
    }
    const auto id = c.exec("INSERT INTO post_comments (post_id, user_id, parent_comment_id, content, created_at) "
                           "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                           post_id, author, parent, content, now)
                        .first()
                        .integer("id");
    // The counter is recomputed from the rows rather than incremented, so after this insert it
    // equals the number of comment rows of the post.
    c.exec("UPDATE posts SET comments_count = (SELECT COUNT(*) FROM post_comments WHERE post_id = $1) WHERE id = $1",
           post_id);

    const bool video = !c.exec("SELECT 1 FROM posts WHERE id = $1 AND video_id IS NOT NULL", post_id).empty();
    // Seeding the set with the author means the author is never notified of their own comment.
    std::set<std::int64_t> told{author};
    notifications::NewNotification n;
    n.sender_id = author;
    n.content = content;
    n.post_id = post_id;
    n.comment_id = id;
    const auto tell = [&](std::int64_t who, const char* type) {
        // The first call for a person wins. Because of the order of the calls below, a parent
        // author who also wrote the post gets only "new_reply", and a mentioned post author gets
        // only "new_comment".
        if (!told.insert(who).second) return;
        n.recipient_id = who;
        n.type = type;
        // The video flag is set only on mention notifications.
        n.is_video_post = n.type == "new_mention_comment" && video;
        notifications::notify(c, n);
    };
    if (parent_author) tell(*parent_author, "new_reply");
    tell(post_author, "new_comment");
    for (const auto who : mentioned) tell(who, "new_mention_comment");
    return id;
}

void delete_comment(store::Connection& c, std::int64_t user, std::int64_t comment_id) {
    const auto r = c.exec("SELECT user_id, post_id FROM post_comments WHERE id = $1", comment_id);
    if (r.empty()) throw http::Error(404, "El comentario no existe.", "COMMENT_NOT_FOUND");
    if (r.first().integer("user_id") != user)
        throw http::Error(403, "Solo su autor puede eliminar este comentario.", "NOT_AUTHOR");
    const auto post_id = r.first().integer("post_id");
    // After the delete the counter is recounted from whatever rows remain for the post.
    c.exec("DELETE FROM post_comments WHERE id = $1", comment_id);
    c.exec("UPDATE posts SET comments_count = (SELECT COUNT(*) FROM post_comments WHERE post_id = $1) WHERE id = $1",
           post_id);
}

}  // namespace zn::features::posts

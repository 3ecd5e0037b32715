/*
 * Registers the three comment endpoints. Each is wrapped in the signed-in guard, so user_id_of can
 * read the caller. Listing runs through a read connection. Adding and deleting run through a write
 * connection and call the feature functions in comments.cpp, whose http::Error throws carry the
 * status and code.
 */
#include <boost/json.hpp>

#include "features/posts/comments.hpp"
#include "features/posts/routes.hpp"
#include "features/signed_in.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"
#include "store/time.hpp"

namespace zn::features::posts {

void install_comments(FeatureContext& ctx) {
    const auto& s = ctx.services;
    const auto add = [&ctx](const char* method, const char* path, http::Handler h) {
        ctx.router.add(method, path, http::chain(ctx.guards.signed_in, std::move(h)));
    };
    add("GET", "/app/api/posts/:postId/comments", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "postId", "la publicación");
        auto list = store::with_read(s.db, [&](store::Connection& c) { return list_comments(c, me, id); });
        return http::json_ok({{"comments", std::move(list)}});
    });
    add("POST", "/app/api/posts/:postId/comment", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "postId", "la publicación");
        const auto body = http::parse_json_object(req);
        const auto content = http::body_text(body, "content");
        // parent_comment_id is optional; when it is absent the new comment is top level.
        const auto parent = http::id_field(body, "parent_comment_id", "el comentario");
        const auto comment = store::with_write(
            s.db, [&](store::Connection& c) { return add_comment(c, me, id, content, parent, store::now_ms()); });
        // Reached only when with_write returns without throwing, so a rejected comment signals no
        // events.
        s.notify_events();
        return http::json_ok({{"commentId", comment}});
    });
    add("DELETE", "/app/api/posts/comment/:commentId", [&s](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = http::path_id(req, "commentId", "el comentario");
        store::with_write(s.db, [&](store::Connection& c) { delete_comment(c, me, id); });
        return http::json_ok();
    });
}

}  // namespace zn::features::posts

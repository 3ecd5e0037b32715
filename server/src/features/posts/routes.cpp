/*
 * Registers the posts feature. install() first gives profiles::ProfileCounts a post counter, then
 * adds each route group in turn. The read routes added by install_reads sit behind the signed-in
 * guards: each takes the caller's id, reads through the store, and wraps the result under one JSON
 * key.
 */
#include "features/posts/routes.hpp"

#include <boost/json.hpp>

#include "features/posts/posts.hpp"
#include "features/posts/records.hpp"
#include "features/posts/user_search.hpp"
#include "features/profiles/profile.hpp"
#include "features/signed_in.hpp"
#include "http/params.hpp"

namespace zn::features::posts {

void install(FeatureContext& ctx) {
    // Only posts outside a community (community_id IS NULL) are counted, so a profile shows its
    // personal posts alone.
    ctx.hooks.get<profiles::ProfileCounts>()->posts = [](store::Connection& c, std::int64_t user_id) {
        return c.exec("SELECT COUNT(*) AS n FROM posts WHERE user_id = $1 AND community_id IS NULL", user_id)
            .first()
            .integer("n");
    };
    install_reads(ctx);
    install_create(ctx);
    install_actions(ctx);
    install_comments(ctx);
    install_public_pages(ctx);
}

void install_reads(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto& router = ctx.router;
    const auto& guards = ctx.guards.signed_in;
    // The handlers capture `s` by reference to ctx.services, so the services must outlive the
    // router.
    router.add("GET", "/app/api/posts/:postId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto id = http::path_id(req, "postId", "la publicación");
                   // visible_record throws the 404 or 403 itself, so the handler only has to wrap
                   // the record it returns.
                   auto post = store::with_read(s.db, [&](store::Connection& c) { return visible_record(c, me, id); });
                   return http::json_ok({{"post", std::move(post)}});
               }));
    router.add("GET", "/app/api/posts/user/:userId", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   const auto author = http::path_id(req, "userId", "el usuario");
                   auto list = store::with_read(s.db, [&](store::Connection& c) { return user_posts(c, me, author); });
                   return http::json_ok({{"posts", std::move(list)}});
               }));
    router.add("GET", "/app/api/posts/saved", http::chain(guards, [&s](http::Request& req) {
                   const auto me = user_id_of(req);
                   auto list = store::with_read(s.db, [&](store::Connection& c) { return saved_posts(c, me); });
                   return http::json_ok({{"posts", std::move(list)}});
               }));
    router.add("GET", "/app/api/user/search", http::chain(guards, [&s](http::Request& req) {
                   // A missing q parameter becomes the empty string, which is passed to
                   // search_users as is.
                   const std::string q(req.query_param("q").value_or(""));
                   auto users = store::with_connection(s.db, [&](store::Connection& c) { return search_users(c, q); });
                   return http::json_ok({{"users", std::move(users)}});
               }));
    // No communities exist on this server yet: nobody belongs to one.
    router.add("GET", "/app/api/user/my-communities", http::chain(guards, [](http::Request&) {
                   return http::json_ok({{"communities", boost::json::array{}}});
               }));
}

}  // namespace zn::features::posts

/*
 * Registers the post action routes, each wrapped in the signed-in guard by the local add helper,
 * and ends by installing the report routes. Each handler reads the caller and the post id from the
 * path, runs one function of actions.hpp in a write transaction, and turns its result into a small
 * JSON answer.
 */
#include <boost/json.hpp>

#include "features/posts/actions.hpp"
#include "features/posts/reported.hpp"
#include "features/posts/routes.hpp"
#include "features/posts/uploads.hpp"
#include "features/signed_in.hpp"
#include "http/json_body.hpp"
#include "http/params.hpp"
#include "store/time.hpp"

namespace zn::features::posts {
namespace json = boost::json;

void install_actions(FeatureContext& ctx) {
    const auto& s = ctx.services;
    // Wraps every handler in the signed-in guard, so each route needs a signed-in caller.
    const auto add = [&ctx](const char* method, const char* path, http::Handler h) {
        ctx.router.add(method, path, http::chain(ctx.guards.signed_in, std::move(h)));
    };
    const auto post_of = [](http::Request& req) { return http::path_id(req, "postId", "la publicación"); };

    add("POST", "/app/api/posts/react/:postId", [&s, post_of](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = post_of(req);
        const bool liked = store::with_write(s.db, [&](store::Connection& c) { return toggle_like(c, me, id); });
        return http::json_ok({{"action", liked ? "liked" : "unliked"}});
    });
    add("POST", "/app/api/posts/save/:postId", [&s, post_of](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = post_of(req);
        const bool saved = store::with_write(s.db, [&](store::Connection& c) { return toggle_save(c, me, id); });
        return http::json_ok({{"action", saved ? "saved" : "unsaved"}});
    });
    add("POST", "/app/api/posts/share-increment/:postId", [&s, post_of](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = post_of(req);
        const bool counted = store::with_write(s.db, [&](store::Connection& c) { return count_share(c, me, id); });
        return http::json_ok({{"incremented", counted}});
    });
    add("DELETE", "/app/api/posts/:postId", [&s, post_of](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = post_of(req);
        const auto files = store::with_write(s.db, [&](store::Connection& c) { return delete_post(c, me, id); });
        // Files are removed only after with_write has returned; a refused deletion throws before
        // this line and leaves its files in place.
        remove_stored(s, files);
        return http::json_ok({{"message", "Publicación eliminada."}});
    });
    add("POST", "/app/api/posts/:postId/poll/vote", [&s, post_of](http::Request& req) {
        const auto me = user_id_of(req);
        const auto id = post_of(req);
        const auto body = http::parse_json_object(req);
        std::vector<std::int64_t> options;
        // A missing or non-array optionIds answers 400, and an element that is not a valid id is
        // refused here before any database work. An empty list and repeated options are left to
        // vote.
        const auto* list = body.if_contains("optionIds");
        if (!list || !list->is_array()) throw http::Error(400, "Elige al menos una opción.", "INVALID_OPTION");
        for (const auto& v : list->as_array()) {
            const auto option = http::id_value(&v);
            if (!option) throw http::Error(400, "La opción elegida no es de esta encuesta.", "INVALID_OPTION");
            options.push_back(*option);
        }
        // The time taken here decides whether the poll has already ended.
        auto results = store::with_write(s.db, [&](store::Connection& c) { return vote(c, me, id, options, store::now_ms()); });
        return http::json_ok(results);
    });
    install_reports(ctx);
}

}  // namespace zn::features::posts

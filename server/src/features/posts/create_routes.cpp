/*
 * Registers the two post-creation routes, which share one handler and differ only in whether the
 * medium must be a video. The handler parses and checks the form through a read connection and
 * then stores the files. Video uploads are stored through a small pool of their own. It then
 * inserts the post through a write connection. If the insert fails, it removes the stored files
 * before rethrowing.
 */
#include <boost/json.hpp>

#include <future>
#include <memory>

#include "features/posts/create.hpp"
#include "features/posts/routes.hpp"
#include "features/signed_in.hpp"
#include "http/blocking_pool.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::posts {

namespace {

// Runs `job` on the video pool and waits for it; 503 when the pool is full.
template <class Fn>
void on_pool(http::BlockingPool& pool, Fn&& job) {
    // Exceptions from job travel back through the promise and are rethrown by result.get() on the
    // request thread. job is captured by reference, which relies on this function blocking until
    // the task has run.
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    const bool accepted = pool.try_submit([done, &job] {
        try {
            job();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    // When the pool refuses the task, it never runs and the caller gets 503 without waiting.
    if (!accepted)
        throw http::Error(503, "El servidor está procesando otros videos. Inténtalo en un momento.", "SERVER_BUSY");
    result.get();
}

}  // namespace

void install_create(FeatureContext& ctx) {
    const auto& s = ctx.services;
    // Conversions run one at a time on their own thread; a few more wait their turn.
    auto video_pool = std::make_shared<http::BlockingPool>(1, 4);
    const auto publish = [&s, video_pool](http::Request& req, bool video) {
        const auto me = user_id_of(req);
        const auto limits = upload_limits(s);
        const auto form = read_post_form(req);
        // All checks run before any file is stored, so a rejected form leaves nothing to clean up.
        auto post = store::with_read(s.db, [&](store::Connection& c) {
            return parse_new_post(c, me, form, video, limits, store::now_ms());
        });
        if (video) on_pool(*video_pool, [&] { store_files(s, limits, form, post); });
        else store_files(s, limits, form, post);
        std::int64_t id = 0;
        try {
            id = store::with_write(s.db, [&](store::Connection& c) { return insert_post(c, post, store::now_ms()); });
        } catch (...) {
            // Files stored before a failed insert are removed, then the error is rethrown.
            remove_stored(s, post.files);
            throw;
        }
        // Reached only after the insert, with its queued notifications, has returned without
        // throwing.
        s.notify_events();
        return http::json_ok({{"message", "Publicación creada."}, {"postId", id}});
    };
    // Both routes accept uploads and run as blocking work. The signed-in guard also runs on the
    // request head, through head_guards.
    ctx.router.add("POST", "/app/api/posts/create",
                   http::chain(ctx.guards.signed_in, [publish](http::Request& req) { return publish(req, false); }),
                   {.blocking = true, .upload = true, .head_guards = ctx.guards.signed_in});
    ctx.router.add("POST", "/app/api/posts/create-video-post",
                   http::chain(ctx.guards.signed_in, [publish](http::Request& req) { return publish(req, true); }),
                   {.blocking = true, .upload = true, .head_guards = ctx.guards.signed_in});
}

}  // namespace zn::features::posts

// The author's post list (GET /app/api/posts/user/:userId) as the records the pages read, with the
// viewer's fields, mentions and polls, against the bare rows of the same posts serialised as JSON:
// the ratio is what the full records cost over reading the table.
//
//   zn_bench_post_records [--posts 1000] [--runs 30]
// Prints the median time of each and the ratio.
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "features/features.hpp"
#include "features/posts/records.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "store/time.hpp"

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace zn;

namespace {

std::int64_t add_user(store::Connection& c, const std::string& name) {
    return c.exec("INSERT INTO users (email, email_norm, username, username_norm, password_hash, created_at, updated_at) "
                  "VALUES ($1, $1, $2, $2, 'x', 0, 0) RETURNING id",
                  name + "@bench.local", name)
        .first()
        .integer("id");
}

// Everything is written in one write transaction: the author, the viewer, 20 other users, and then
// posts whose likes, mentions and polls follow fixed index patterns, so every run builds the same
// data. author and viewer are output parameters.
void fill(store::Database& db, int posts, std::int64_t& author, std::int64_t& viewer) {
    store::with_write(db, [&](store::Connection& c) {
        author = add_user(c, "autora");
        viewer = add_user(c, "lector");
        std::vector<std::int64_t> others;
        for (int i = 0; i < 20; ++i) others.push_back(add_user(c, "amigo" + std::to_string(i)));
        for (int i = 0; i < posts; ++i) {
            // created_at is the loop index, so later posts are newer and the order is fully
            // determined; every third post (i % 3 == 0) gets an image and the rest get NULL.
            const auto id = c.exec("INSERT INTO posts (user_id, content, image_url, likes_count, created_at) "
                                   "VALUES ($1, $2, $3, 3, $4) RETURNING id",
                                   author, "Publicación número " + std::to_string(i) + " #bench con algo de texto",
                                   i % 3 == 0 ? std::optional<std::string>("/uploads/posts/x.png") : std::nullopt, i)
                                .first()
                                .integer("id");
            // Three likes come from consecutive users in others, wrapping at 20; post 19, for
            // example, is liked by others 19, 0 and 1. This matches the likes_count of 3 set
            // above.
            for (int k = 0; k < 3; ++k)
                c.exec("INSERT INTO post_likes (post_id, user_id, created_at) VALUES ($1, $2, 0)", id, others[(i + k) % 20]);
            // The viewer likes only the even-numbered posts, so the viewer's likes differ from one
            // post to the next in the list.
            if (i % 2 == 0) c.exec("INSERT INTO post_likes (post_id, user_id, created_at) VALUES ($1, $2, 0)", id, viewer);
            // Every fourth post mentions one of the other users, chosen by i % 20.
            if (i % 4 == 0)
                c.exec("INSERT INTO post_mentions (post_id, user_id, position) VALUES ($1, $2, 0)", id, others[i % 20]);
            // Every fifth post gets a three-option poll, and each option gets one vote from one of
            // the first three other users; 1000 posts give 200 polls and 600 votes.
            if (i % 5 == 0) {
                const auto poll = c.exec("INSERT INTO polls (post_id, question, allow_multiple) VALUES ($1, '¿Sí o no?', 0) "
                                         "RETURNING id",
                                         id)
                                      .first()
                                      .integer("id");
                for (int k = 0; k < 3; ++k) {
                    const auto opt = c.exec("INSERT INTO poll_options (poll_id, position, option_text) VALUES ($1, $2, $3) "
                                            "RETURNING id",
                                            poll, k, "Opción " + std::to_string(k))
                                         .first()
                                         .integer("id");
                    c.exec("INSERT INTO poll_votes (poll_id, option_id, user_id, created_at) VALUES ($1, $2, $3, 0)", poll,
                           opt, others[k]);
                }
            }
        }
    });
}

// The same posts as plain rows: every column of the table, as JSON.
std::string bare_rows(store::Connection& c, std::int64_t author) {
    json::array out;
    // Newest first, and id breaks ties between posts with the same created_at.
    for (const auto& r : c.exec("SELECT * FROM posts p WHERE p.user_id = $1 ORDER BY p.created_at DESC, p.id DESC", author).rows) {
        json::object o;
        o["post_id"] = r.integer("id");
        o["user_id"] = r.integer("user_id");
        o["content"] = r.text("content");
        o["image_url"] = r.text("image_url");
        o["total_likes"] = r.integer("likes_count");
        o["total_comments"] = r.integer("comments_count");
        o["shares_count"] = r.integer("shares_count");
        o["created_at"] = store::iso8601(r.integer("created_at"));
        out.push_back(std::move(o));
    }
    return json::serialize(out);
}

// Calls fn runs times and returns the median duration; bytes holds the size of the last result.
// With an even count it takes the upper middle value, so 30 runs read index 15 of the sorted
// times.
template <class Fn>
double median_ms(int runs, Fn&& fn, std::size_t& bytes) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = fn().size();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int posts = 1000, runs = 30;
    // Arguments are read in pairs: the value after an unknown flag is skipped, and a flag with no
    // value after it is ignored. atoi yields 0 for text that is not a number.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--posts")) posts = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    // The folder name includes the current time in milliseconds, so each run starts from a new,
    // empty database.
    const fs::path dir = fs::temp_directory_path() / ("zn-bench-posts-" + std::to_string(store::now_ms()));
    fs::create_directories(dir);
    {
        auto db = store::open_database("sqlite:" + (dir / "bench.db").string(), 2);
        // The migrations create the tables that fill writes into.
        store::migrate(*db, features::all_migrations());
        std::int64_t author = 0, viewer = 0;
        fill(*db, posts, author, viewer);
        // One connection is held for both measurements, so taking a connection from the pool is
        // outside the timed code.
        auto c = db->acquire();
        std::size_t full_bytes = 0, bare_bytes = 0;
        const double full = median_ms(runs, [&] {
            // Both sides run through store::transact on the same connection, so the cost of the
            // transaction wrapper is in both numbers.
            return store::transact(*c, false, [&](store::Connection& cc) {
                return json::serialize(features::posts::user_posts(cc, viewer, author));
            });
        }, full_bytes);
        const double bare = median_ms(runs, [&] {
            return store::transact(*c, false, [&](store::Connection& cc) { return bare_rows(cc, author); });
        }, bare_bytes);
        std::printf("posts: %d, runs: %d (median)\n", posts, runs);
        std::printf("records with the viewer's fields: %.2f ms (%zu bytes)\n", full, full_bytes);
        std::printf("bare rows:                        %.2f ms (%zu bytes)\n", bare, bare_bytes);
        // A ratio above 1 means the full records cost more; for example, 12 ms against 4 ms prints
        // 3.00.
        std::printf("ratio: %.2f\n", full / bare);
    }
    // The block above has ended, so db and c are already destroyed and the database is closed
    // before its folder is deleted.
    fs::remove_all(dir);
    return 0;
}

// Routes added as blocking run on the server's pool: the I/O thread keeps answering other
// requests meanwhile, a full pool answers 503, one connection's answers keep their order, and
// stopping the server lets accepted work finish.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <atomic>
#include <future>
#include <mutex>
#include <semaphore>
#include <set>

#include "http/json_body.hpp"
#include "net_helpers.hpp"

using namespace zn;
using zn::test::http_exchange;
namespace json = boost::json;
namespace bhttp = boost::beast::http;

namespace {

using Answer = bhttp::response<bhttp::string_body>;

// Callers keep one buffer per socket across calls, because a read can pull in bytes of the next
// pipelined answer, and those must stay there for the following parse.
Answer read_answer(test::tcp::socket& s, boost::beast::flat_buffer& buffer) {
    bhttp::response_parser<bhttp::string_body> parser;
    bhttp::read(s, buffer, parser);
    return parser.release();
}

// Builds a raw POST with an exact Content-Length; extra is inserted as-is among the headers, so
// each line in it must end with CRLF.
std::string post(const std::string& target, const std::string& body, const std::string& extra = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}
// A keep-alive GET to the non-blocking route, reused as the cheap request in several tests.
const std::string kGetFast = "GET /app/api/fast HTTP/1.1\r\nHost: x\r\n\r\n";

class BlockingRoutesTest : public ::testing::Test {
protected:
    // Starts a server with one I/O thread; the slow route holds when its body is "hold".
    void start(unsigned blocking_threads, std::size_t jobs_per_thread = 2) {
        // Stamps every answer after the route has run, so tests can see that middleware also wraps
        // routes run on the pool.
        router_.use([](http::Request& req, const http::Next& next) {
            auto r = next(req);
            r.set_header("X-Seen-By", "middleware");
            return r;
        });
        router_.add("GET", "/app/api/fast", [this](http::Request&) {
            note_thread("fast");
            return http::json_ok();
        });
        const http::RouteOptions blocking{.blocking = true};
        // A "hold" body signals entered_ and then waits on released_, so the test knows the
        // handler occupies a pool thread until release() is called; any other body is answered at
        // once.
        router_.add("POST", "/app/api/slow", [this](http::Request& req) {
            note_thread("slow");
            if (req.body == "hold") {
                entered_.release();
                released_.wait();
                // Counted only after the wait ends; the stop test reads it to tell whether run()
                // outlived the handler.
                finished_holds_++;
            }
            return http::json_ok({{"body", req.body}});
        }, blocking);
        router_.add("POST", "/app/api/refused", [](http::Request&) -> http::Response {
            throw http::Error(409, "Ya existe.", "TAKEN");
        }, blocking);
        router_.add("POST", "/app/api/broken", [](http::Request&) -> http::Response {
            throw std::runtime_error("disk on fire");
        }, blocking);

        http::ServerOptions o;
        // With a single I/O thread, a held request running on it would stall every other request,
        // which is what these tests look for.
        o.threads = 1;
        o.blocking_threads = blocking_threads;
        o.blocking_jobs_per_thread = jobs_per_thread;
        server_ = std::make_unique<test::RunningServer>(o, router_);
        server_->start();
        port_ = server_->port();
    }
    // Releasing first lets a handler still parked on released_ return; resetting the server while
    // it waits would otherwise hang the teardown.
    void TearDown() override {
        release();
        server_.reset();
    }
    void release() {
        // call_once is used because release() runs both inside tests and in TearDown, and setting
        // a promise's value a second time throws.
        std::call_once(released_once_, [this] { release_.set_value(); });
    }
    void note_thread(const std::string& route) {
        std::lock_guard lock(mutex_);
        threads_[route].push_back(std::this_thread::get_id());
    }
    // The distinct threads that ran the route.
    std::set<std::thread::id> threads_of(const std::string& route) {
        std::lock_guard lock(mutex_);
        return {threads_[route].begin(), threads_[route].end()};
    }
    std::size_t calls_of(const std::string& route) {
        std::lock_guard lock(mutex_);
        return threads_[route].size();
    }

    http::Router router_;
    std::unique_ptr<test::RunningServer> server_;
    std::uint16_t port_ = 0;
    // Counts handlers that have entered the hold; tests acquire it once per held request before
    // doing anything that needs the pool to be busy.
    std::counting_semaphore<16> entered_{0};
    std::promise<void> release_;
    // Initialized from release_, which is declared just above; the two must stay in this order.
    std::shared_future<void> released_ = release_.get_future().share();
    std::once_flag released_once_;
    std::atomic<int> finished_holds_{0};
    std::mutex mutex_;
    std::map<std::string, std::vector<std::thread::id>> threads_;
};

// blocking() is asked directly on the router, with no server running.
TEST(RouterBlocking, TellsWhichRequestsGoToTheBlockingPool) {
    http::Router router;
    const auto ok = [](http::Request&) { return http::json_ok(); };
    router.add("POST", "/app/api/login", ok, {.blocking = true});
    router.add("GET", "/app/api/hash/:id", ok, {.blocking = true});
    router.add("GET", "/app/api/hash/list", ok);
    router.add("GET", "/app/api/cheap", ok);
    struct Case {
        const char* method;
        const char* path;
        bool blocking;
    };
    // GET on login is not blocking because only POST was registered that way; HEAD follows the GET
    // route; the literal hash/list wins over :id and is not blocking; an extra segment or an
    // unknown path matches nothing and so is not blocking.
    const Case cases[] = {
        {"POST", "/app/api/login", true},   {"GET", "/app/api/login", false},  {"GET", "/app/api/hash/7", true},
        {"HEAD", "/app/api/hash/7", true},  {"GET", "/app/api/hash/list", false}, {"GET", "/app/api/cheap", false},
        {"POST", "/app/api/cheap", false},  {"POST", "/app/api/other", false}, {"GET", "/app/api/hash/7/x", false},
    };
    for (const auto& c : cases) {
        http::Request req;
        req.method = c.method;
        req.path = c.path;
        EXPECT_EQ(router.blocking(req), c.blocking) << c.method << " " << c.path;
    }
}

TEST_F(BlockingRoutesTest, OtherRequestsAreAnsweredWhileABlockingRouteIsHeld) {
    start(1);
    auto held = test::connect_to(port_);
    boost::asio::write(held, boost::asio::buffer(post("/app/api/slow", "hold")));
    // Waits until the held handler is really running before the cheap request is sent.
    entered_.acquire();

    // The only I/O thread is free: a cheap request on another connection gets its answer.
    const auto fast = http_exchange(port_, kGetFast);
    EXPECT_EQ(fast.result_int(), 200);
    release();
    boost::beast::flat_buffer buffer;
    const auto slow = read_answer(held, buffer);
    EXPECT_EQ(slow.result_int(), 200);
    EXPECT_EQ(slow.body(), R"({"success":true,"body":"hold"})");
    EXPECT_EQ(slow["X-Seen-By"], "middleware") << "middlewares run for blocking routes too";

    const auto io = threads_of("fast"), pool = threads_of("slow");
    ASSERT_EQ(io.size(), 1u);
    ASSERT_EQ(pool.size(), 1u);
    // The fast route ran on the I/O thread and the slow one on a different thread from the pool.
    EXPECT_NE(*io.begin(), *pool.begin());
}

TEST_F(BlockingRoutesTest, WithoutPoolThreadsBlockingRoutesRunOnTheIoThread) {
    // With no pool threads, blocking routes run inline, so both routes share the single I/O
    // thread.
    start(0);
    EXPECT_EQ(http_exchange(port_, post("/app/api/slow", "now")).result_int(), 200);
    EXPECT_EQ(http_exchange(port_, kGetFast).result_int(), 200);
    EXPECT_EQ(threads_of("fast"), threads_of("slow"));
}

TEST_F(BlockingRoutesTest, AFullPoolAnswersBusyAndTheAcceptedRequestStillCompletes) {
    start(1, 1);  // room for a single request
    auto first = test::connect_to(port_);
    boost::asio::write(first, boost::asio::buffer(post("/app/api/slow", "hold")));
    entered_.acquire();

    // The held request fills the only slot, so this second one finds the pool full.
    const auto busy = http_exchange(port_, post("/app/api/slow", "second"));
    EXPECT_EQ(busy.result_int(), 503);
    // The busy answer carries Retry-After 2, the SERVER_BUSY code and a non-empty message.
    EXPECT_EQ(busy["Retry-After"], "2");
    const auto body = json::parse(busy.body()).as_object();
    EXPECT_EQ(body.at("success"), false);
    EXPECT_EQ(body.at("code"), "SERVER_BUSY");
    EXPECT_FALSE(body.at("message").as_string().empty());
    EXPECT_EQ(http_exchange(port_, kGetFast).result_int(), 200) << "other routes are not refused";

    release();
    boost::beast::flat_buffer buffer;
    EXPECT_EQ(read_answer(first, buffer).body(), R"({"success":true,"body":"hold"})");
    // Only one slow call was recorded, so the 503 was decided before any handler ran.
    EXPECT_EQ(calls_of("slow"), 1u) << "the refused request never ran";
}

TEST_F(BlockingRoutesTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    start(1);
    auto s = test::connect_to(port_);
    // All five requests go out in one write, mixing pool routes, an inline route and a failing
    // route; the answers must come back in this order even though the pool and the I/O thread
    // finish them at different times.
    boost::asio::write(s, boost::asio::buffer(post("/app/api/slow", "one") + kGetFast + post("/app/api/slow", "two") +
                                              post("/app/api/refused", "") +
                                              post("/app/api/slow", "last", "Connection: close\r\n")));
    boost::beast::flat_buffer buffer;
    const std::string expected[] = {
        R"({"success":true,"body":"one"})",
        R"({"success":true})",
        R"({"success":true,"body":"two"})",
        R"({"success":false,"message":"Ya existe.","code":"TAKEN"})",
        R"({"success":true,"body":"last"})",
    };
    // The same buffer serves all five reads, keeping bytes of later answers that arrive early.
    for (const auto& body : expected) EXPECT_EQ(read_answer(s, buffer).body(), body);
    EXPECT_TRUE(test::closed_by_server(s)) << "Connection: close is honoured after a blocking answer";
}

TEST_F(BlockingRoutesTest, FailuresOfBlockingRoutesBecomeJsonErrors) {
    start(1);
    struct Case {
        const char* target;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"/app/api/refused", 409, R"({"success":false,"message":"Ya existe.","code":"TAKEN"})"},
        {"/app/api/broken", 500, R"({"success":false,"message":"Error interno del servidor","code":"INTERNAL"})"},
    };
    // An http::Error keeps its status, message and code, while any other exception becomes a 500
    // with a generic message and code INTERNAL, so "disk on fire" never reaches the client.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto res = http_exchange(port_, post(c.target, "{}"));
        EXPECT_EQ(res.result_int(), c.status);
        EXPECT_EQ(res.body(), c.body);
    }
    // The pool still serves after a failure.
    EXPECT_EQ(http_exchange(port_, post("/app/api/slow", "again")).result_int(), 200);
}

TEST_F(BlockingRoutesTest, StoppingTheServerLetsAcceptedWorkFinishFirst) {
    start(1);
    auto held = test::connect_to(port_);
    boost::asio::write(held, boost::asio::buffer(post("/app/api/slow", "hold")));
    entered_.acquire();

    // -1 means "not yet set"; the stopper overwrites it right after stop() returns.
    int finished_when_stopped = -1;
    std::thread stopper([&] {
        server_->stop();  // returns once run() has returned
        // Read right after stop() returns, so it shows whether the held handler had finished by
        // then.
        finished_when_stopped = finished_holds_;
    });
    // Give a faulty stop() the chance to return before the held work ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release();
    stopper.join();
    EXPECT_EQ(finished_when_stopped, 1) << "run() returned while a handler was still running";
}

}  // namespace

// The HTTP server on loopback: limits, JSON errors, CORS, static folders and bad clients.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <fstream>

#include "http/json_body.hpp"
#include "net_helpers.hpp"

using namespace zn;
using zn::test::http_exchange;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder name per process keeps concurrent test processes apart; removing it first
        // clears anything left by an earlier run.
        ui_ = fs::temp_directory_path() / ("zn-http-" + std::to_string(::getpid()));
        fs::remove_all(ui_);
        fs::create_directories(ui_ / "ui" / "js");
        std::ofstream(ui_ / "ui" / "index.html") << "<!doctype html><title>z</title>";
        // app.js is 20 bytes, the Content-Length that the HEAD check expects.
        std::ofstream(ui_ / "ui" / "js" / "app.js") << "export const x = 1;\n";
        // secret.txt sits one level above the served ui folder, so any answer containing its text
        // means a path got out of the mount.
        std::ofstream(ui_ / "secret.txt") << "top secret";
        // 1000 bytes give round numbers for the range cases.
        std::ofstream(ui_ / "ui" / "clip.mp4") << std::string(1000, 'v');

        router_.add("GET", "/app/api/ping", [](http::Request&) { return http::json_ok({{"pong", true}}); });
        router_.add("POST", "/app/api/echo", [](http::Request& req) {
            return http::json_ok({{"body", http::parse_json_body(req)}});
        });
        router_.add("GET", "/app/api/boom", [](http::Request&) -> http::Response { throw std::runtime_error("x"); });

        http::ServerOptions o;
        // Port 0 lets the system pick a free port; port() reads back the one it chose.
        o.port = 0;
        // The 5000-byte bodies sent below exceed this 4096-byte limit.
        o.body_limit = 4096;
        // Short timeouts let the slow and idle client checks finish within a few seconds.
        o.header_timeout = std::chrono::seconds(1);
        o.idle_timeout = std::chrono::seconds(1);
        o.cors_origins = {"app://zephyrnest.localhost"};
        server_ = std::make_unique<test::RunningServer>(o, router_);
        // Static files are mounted at "/" beside the API routes under /app/api, and the route
        // tests show those handlers are still reached.
        server_->server().mount_static("/", ui_ / "ui");
        server_->start();
        port_ = server_->port();
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(ui_);
    }

    std::string request(const std::string& method, const std::string& target, const std::string& headers = "",
                        const std::string& body = "") {
        // The Host header carries the actual port; a POST always gets a Content-Length, even 0, so
        // an empty POST is still framed.
        std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" + headers;
        if (!body.empty() || method == "POST") r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return r + "\r\n" + body;
    }

    http::Router router_;
    std::unique_ptr<test::RunningServer> server_;
    fs::path ui_;
    std::uint16_t port_ = 0;
};

TEST_F(HttpServerTest, AnswersRoutesWithTheJsonEnvelope) {
    struct Case {
        std::string raw;
        int status;
        std::string body;  // exact JSON, or empty to only check "success":false
    };
    const std::string json_type = "Content-Type: application/json\r\n";
    // Query strings do not change routing; an empty POST body echoes as {}; malformed JSON gives
    // 400; 5000 spaces exceed the 4096 limit and give 413; an unknown path gives 404, a wrong
    // method 405 and a thrown exception 500 with a generic body.
    const Case cases[] = {
        {request("GET", "/app/api/ping"), 200, R"({"success":true,"pong":true})"},
        {request("GET", "/app/api/ping?x=1&y=%20"), 200, R"({"success":true,"pong":true})"},
        {request("POST", "/app/api/echo", json_type), 200, R"({"success":true,"body":{}})"},
        {request("POST", "/app/api/echo", json_type, R"({"z":1,"a":[true]})"), 200, R"({"success":true,"body":{"z":1,"a":[true]}})"},
        {request("POST", "/app/api/echo", json_type, "{not json"), 400, ""},
        {request("POST", "/app/api/echo", json_type, std::string(5000, ' ')), 413, ""},
        {request("GET", "/app/api/nothing"), 404, ""},
        {request("DELETE", "/app/api/ping"), 405, ""},
        {request("GET", "/app/api/boom"), 500, R"({"success":false,"message":"Error interno del servidor","code":"INTERNAL"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.substr(0, c.raw.find('\r')));
        const auto res = http_exchange(port_, c.raw);
        EXPECT_EQ(res.result_int(), c.status);
        // Every answer, errors included, carries the JSON content type.
        EXPECT_EQ(res[boost::beast::http::field::content_type], "application/json; charset=utf-8");
        if (!c.body.empty()) {
            EXPECT_EQ(res.body(), c.body);
        } else {
            const auto body = json::parse(res.body()).as_object();
            EXPECT_EQ(body.at("success"), false);
            EXPECT_FALSE(body.at("message").as_string().empty());
        }
    }
}

TEST_F(HttpServerTest, RefusesOversizedChunkedBodiesAndHeaders) {
    std::string chunked = "POST /app/api/echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each chunk is 0x3e8 = 1000 bytes, so five of them make 5000, over the 4096 limit even though
    // no Content-Length announces the size.
    for (int i = 0; i < 5; ++i) chunked += "3e8\r\n" + std::string(1000, 'a') + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(http_exchange(port_, chunked).result_int(), 413);
    const std::string huge_header = request("GET", "/app/api/ping", "X-Big: " + std::string(40000, 'h') + "\r\n");
    // A 40000-byte header line is refused with 431, not 413, because the head is too large rather
    // than the body.
    EXPECT_EQ(http_exchange(port_, huge_header).result_int(), 431);
}

TEST_F(HttpServerTest, AppliesCorsToTheAppOriginAndTheServersOwn) {
    const std::string own = "http://127.0.0.1:" + std::to_string(port_);
    struct Case {
        std::string origin;
        bool allowed;
    };
    // The configured app origin and the server's own origin are allowed; any other origin is not.
    for (const Case& c : {Case{"app://zephyrnest.localhost", true}, Case{own, true}, Case{"http://evil.test", false}}) {
        SCOPED_TRACE(c.origin);
        const auto pre = http_exchange(port_, request("OPTIONS", "/app/api/echo",
                                                 "Origin: " + c.origin + "\r\nAccess-Control-Request-Method: POST\r\n"
                                                 "Access-Control-Request-Headers: authorization,content-type\r\n"));
        // A preflight gets 204 for every origin; only the CORS headers tell an allowed origin from
        // a refused one.
        EXPECT_EQ(pre.result_int(), 204);
        const auto get = http_exchange(port_, request("GET", "/app/api/ping", "Origin: " + c.origin + "\r\n"));
        EXPECT_EQ(get.result_int(), 200);
        if (c.allowed) {
            EXPECT_EQ(pre["Access-Control-Allow-Origin"], c.origin);
            // The requested header list is echoed back exactly as it was sent.
            EXPECT_EQ(pre["Access-Control-Allow-Headers"], "authorization,content-type");
            EXPECT_EQ(get["Access-Control-Allow-Origin"], c.origin);
        } else {
            // A refused origin still gets its GET answered with 200, only without Allow-Origin.
            EXPECT_EQ(pre.count("Access-Control-Allow-Origin"), 0u);
            EXPECT_EQ(get.count("Access-Control-Allow-Origin"), 0u);
        }
    }
}

TEST_F(HttpServerTest, ServesStaticFilesWithoutEscapingTheFolder) {
    struct Case {
        const char* target;
        int status;
        const char* type;
    };
    // "/" serves index.html and a query string is ignored; plain "..", percent-encoded dots, an
    // encoded slash and encoded backslashes all end in 404 instead of reaching secret.txt.
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8"},
        {"/index.html", 200, "text/html; charset=utf-8"},
        {"/js/app.js", 200, "text/javascript; charset=utf-8"},
        {"/js/app.js?v=3", 200, "text/javascript; charset=utf-8"},
        {"/../secret.txt", 404, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr},
        {"/js/%2e%2e%2f%2e%2e%2fsecret.txt", 404, nullptr},
        {"/js/..%5c..%5csecret.txt", 404, nullptr},
        {"/missing.png", 404, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto res = http_exchange(port_, request("GET", c.target));
        EXPECT_EQ(res.result_int(), c.status);
        if (c.type) {
            EXPECT_EQ(res[boost::beast::http::field::content_type], c.type);
        }
        // Checked on every answer, the 404s included.
        EXPECT_EQ(res.body().find("top secret"), std::string::npos);
    }
    const auto head = http_exchange(port_, request("HEAD", "/js/app.js"), true);
    EXPECT_EQ(head.result_int(), 200);
    // 20 is the byte length of app.js as written in SetUp; HEAD reports it without sending a body.
    EXPECT_EQ(head[boost::beast::http::field::content_length], "20");
}

TEST_F(HttpServerTest, AnswersByteRanges) {
    struct Case {
        const char* range;
        int status;
        const char* content_range;
        std::size_t length;
    };
    const Case cases[] = {
        {"bytes=0-99", 206, "bytes 0-99/1000", 100},
        {"bytes=900-", 206, "bytes 900-999/1000", 100},
        {"bytes=-10", 206, "bytes 990-999/1000", 10},
        {"bytes=990-5000", 206, "bytes 990-999/1000", 10},
        {"bytes=1000-", 416, "bytes */1000", 0},
        {"bytes=5-2", 416, "bytes */1000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const auto res = http_exchange(port_, request("GET", "/clip.mp4", std::string("Range: ") + c.range + "\r\n"));
        EXPECT_EQ(res.result_int(), c.status);
        EXPECT_EQ(res[boost::beast::http::field::content_range], c.content_range);
        if (c.status == 206) EXPECT_EQ(res.body().size(), c.length);
    }
    // Two ranges in one header are not served in parts: the whole 1000-byte file comes back with
    // 200.
    const auto whole = http_exchange(port_, request("GET", "/clip.mp4", "Range: bytes=0-1,5-6\r\n"));
    EXPECT_EQ(whole.result_int(), 200);
    EXPECT_EQ(whole.body().size(), 1000u);
}

TEST_F(HttpServerTest, KeepsConnectionsAliveAndDropsBadOrSlowClients) {
    auto s = test::connect_to(port_);
    // Three exchanges on the same socket show that the connection is kept alive.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(http_exchange(s, request("GET", "/app/api/ping")).result_int(), 200);

    // A bad request line, an unknown version, a header without a colon and a negative
    // Content-Length each get 400 and a closed connection.
    for (const char* garbage : {"GARBAGE\r\n\r\n", "GET /x HTTP/9.9\r\n\r\n", "GET /x HTTP/1.1\r\nBad Header\r\n\r\n",
                                "POST /app/api/echo HTTP/1.1\r\nContent-Length: -4\r\n\r\n"}) {
        SCOPED_TRACE(garbage);
        auto g = test::connect_to(port_);
        const auto res = http_exchange(g, garbage);
        EXPECT_EQ(res.result_int(), 400);
        EXPECT_TRUE(test::closed_by_server(g));
    }

    auto slow = test::connect_to(port_);
    // The head is sent without its final blank line, so it never completes, and the 1-second
    // header timeout applies.
    boost::asio::write(slow, boost::asio::buffer(std::string("GET /app/api/ping HTTP/1.1\r\nHost: x\r\n")));
    EXPECT_TRUE(test::closed_by_server(slow)) << "an unfinished head is dropped after the header timeout";

    // Nothing is ever sent on this connection, so the 1-second idle timeout applies.
    auto idle = test::connect_to(port_);
    EXPECT_TRUE(test::closed_by_server(idle)) << "a silent connection is dropped";

    // The server still answers afterwards.
    EXPECT_EQ(http_exchange(port_, request("GET", "/app/api/ping")).result_int(), 200);
}

}  // namespace

// Static folders: safe path resolution and content types; CORS decisions.
#include <gtest/gtest.h>

#include <fstream>

#include "http/cors.hpp"
#include "http/static_files.hpp"

using namespace zn::http;
namespace fs = std::filesystem;

namespace {

// Builds a fresh tree for each test. A "ui" root holds files and a hidden dotfile. Files sit
// outside the root, and a sibling "ui-private" folder shares the root's name as a prefix. Three
// symlinks are added: a folder link pointing out to the base, a file link pointing out to
// secret.txt, and a file link to a file inside the root.
class StaticFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the folder unique per process and per test, so
        // parallel runs don't collide, and remove_all clears anything left by a crashed earlier
        // run.
        base_ = fs::temp_directory_path() / ("zn-static-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        root_ = base_ / "ui";
        fs::create_directories(root_ / "css");
        fs::create_directories(root_ / "docs");
        // Because "ui-private" begins with the root's own path text, a prefix comparison of paths
        // would wrongly accept it; the "../ui-private/key.pem" case expects refusal.
        fs::create_directories(base_ / "ui-private");
        write(root_ / "index.html");
        write(root_ / "css" / "app.css");
        write(root_ / "docs" / "index.html");
        write(root_ / ".env");
        write(base_ / "secret.txt");
        write(base_ / "ui-private" / "key.pem");
        // The folder link lets "escape/secret.txt" reach outside the root through a path that
        // contains no "..", so only following links can reveal the escape.
        fs::create_directory_symlink(base_, root_ / "escape");
        fs::create_symlink(base_ / "secret.txt", root_ / "secret-link.txt");
        fs::create_symlink(root_ / "css" / "app.css", root_ / "alias.css");
    }
    void TearDown() override { fs::remove_all(base_); }
    // Each file holds one byte, since the tests only check whether a path resolves.
    static void write(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path base_, root_;
};

TEST_F(StaticFolder, ResolvesOnlyFilesInsideTheFolder) {
    struct Case {
        const char* rel;
        const char* expected;  // relative to root, nullptr when refused
    };
    // Accepted inputs show that an empty path and folders fall back to index.html, a doubled slash
    // collapses and a link whose target stays inside the root resolves. Refused inputs show that
    // any "." or ".." segment is rejected, even when it would land inside, as are dot-named
    // entries, links that lead out, backslash separators, missing files and folders without
    // index.html.
    const Case cases[] = {
        {"", "index.html"},
        {"index.html", "index.html"},
        {"css/app.css", "css/app.css"},
        {"css//app.css", "css/app.css"},
        {"docs", "docs/index.html"},
        {"docs/", "docs/index.html"},
        {"alias.css", "css/app.css"},
        {"../secret.txt", nullptr},
        {"css/../../secret.txt", nullptr},
        {"css/../index.html", nullptr},
        {"./index.html", nullptr},
        {".env", nullptr},
        {"css/.hidden", nullptr},
        {"escape/secret.txt", nullptr},
        {"secret-link.txt", nullptr},
        {"../ui-private/key.pem", nullptr},
        {"css\\..\\..\\secret.txt", nullptr},
        {"missing.js", nullptr},
        {"css", nullptr},  // a folder without index.html
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto got = resolve_static(root_, c.rel);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            // The result is compared with fs::canonical, so resolve_static must return the real
            // path with links followed; for example "alias.css" yields root/css/app.css, not
            // root/alias.css.
            EXPECT_EQ(*got, fs::canonical(root_ / c.expected));
        }
    }
    // The view is 12 bytes long and holds an embedded NUL followed by "x", so the name must be
    // refused rather than cut at the NUL to "index.html".
    EXPECT_FALSE(resolve_static(root_, std::string_view("index.html\0x", 12)).has_value());
    // A root folder that doesn't exist gives nullopt instead of throwing.
    EXPECT_FALSE(resolve_static(base_ / "absent", "index.html").has_value());
}

// Extensions match regardless of case ("a.JS"), text types carry "charset=utf-8", and both an
// unknown extension and a missing one fall back to application/octet-stream.
TEST(StaticMime, KnowsTheTypesThePagesUse) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.html", "text/html; charset=utf-8"}, {"a.JS", "text/javascript; charset=utf-8"},
        {"a.mjs", "text/javascript; charset=utf-8"}, {"a.css", "text/css; charset=utf-8"},
        {"a.json", "application/json; charset=utf-8"}, {"a.svg", "image/svg+xml"}, {"a.webp", "image/webp"},
        {"a.mp4", "video/mp4"}, {"a.webm", "video/webm"}, {"a.wasm", "application/wasm"},
        {"a.woff2", "font/woff2"}, {"a.m4a", "audio/mp4"}, {"noext", "application/octet-stream"},
        {"a.exe", "application/octet-stream"},
    };
    for (const auto& [file, type] : cases) EXPECT_EQ(mime_type(file), type) << file;
}

// Header names are lowercase, and a null origin or host leaves that header out. A preflight uses
// OPTIONS and asks for POST plus two request headers.
Request with_origin(const char* origin, const char* host, bool preflight = false) {
    Request r;
    r.method = preflight ? "OPTIONS" : "GET";
    if (origin) r.headers.emplace_back("origin", origin);
    if (host) r.headers.emplace_back("host", host);
    if (preflight) {
        r.headers.emplace_back("access-control-request-method", "POST");
        r.headers.emplace_back("access-control-request-headers", "authorization,content-type");
    }
    return r;
}

TEST(Cors, AllowsTheAppTheServerItselfAndConfiguredOrigins) {
    // Origins passed here are allowed in addition to the server's own origin.
    const CorsPolicy policy({"app://zephyrnest.localhost", "https://extra.example"});
    struct Case {
        const char* origin;
        const char* host;
        bool allowed;
    };
    // The server's own origin is one whose host and port equal the Host header, under http or
    // https. A different port, a configured origin with extra text appended, the literal "null"
    // origin and a request without Host are all refused, so matching is exact rather than by
    // prefix.
    const Case cases[] = {
        {"app://zephyrnest.localhost", "127.0.0.1:8470", true},
        {"http://127.0.0.1:8470", "127.0.0.1:8470", true},
        {"https://127.0.0.1:8470", "127.0.0.1:8470", true},
        {"https://extra.example", "127.0.0.1:8470", true},
        {"http://127.0.0.1:9999", "127.0.0.1:8470", false},
        {"https://extra.example.evil", "127.0.0.1:8470", false},
        {"app://zephyrnest.localhost.evil", "127.0.0.1:8470", false},
        {"null", "127.0.0.1:8470", false},
        {"http://127.0.0.1:8470", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        const auto headers = policy.headers_for(with_origin(c.origin, c.host), false);
        if (!c.allowed) {
            EXPECT_TRUE(headers.empty());
            continue;
        }
        // An allowed origin is echoed back unchanged as the first header.
        EXPECT_EQ(headers.front(), (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", c.origin}));
    }
    // A request with no Origin header gets no CORS headers at all.
    EXPECT_TRUE(policy.headers_for(with_origin(nullptr, "h"), false).empty());
}

TEST(Cors, AnswersPreflightsAndWildcards) {
    const CorsPolicy policy({"app://zephyrnest.localhost"});
    const Request pre = with_origin("app://zephyrnest.localhost", "h", true);
    EXPECT_TRUE(CorsPolicy::is_preflight(pre));
    EXPECT_FALSE(CorsPolicy::is_preflight(with_origin("app://zephyrnest.localhost", "h")));
    // This call passes true for the preflight, and the expectations below check the preflight
    // answer.
    const auto headers = policy.headers_for(pre, true);
    auto find = [&](const char* name) -> std::string {
        for (const auto& [k, v] : headers)
            if (k == name) return v;
        return "";
    };
    EXPECT_EQ(find("Access-Control-Allow-Credentials"), "true");
    // The requested header list is echoed back exactly as the client sent it.
    EXPECT_EQ(find("Access-Control-Allow-Headers"), "authorization,content-type");
    EXPECT_NE(find("Access-Control-Allow-Methods").find("DELETE"), std::string::npos);

    // A "*" entry answers any origin with a single wildcard header; because the size is exactly
    // one, no credentials header is sent with it.
    const CorsPolicy any({"*"});
    const auto wild = any.headers_for(with_origin("http://anything.test", "h"), false);
    ASSERT_EQ(wild.size(), 1u);
    EXPECT_EQ(wild.front().second, "*");
}

}  // namespace

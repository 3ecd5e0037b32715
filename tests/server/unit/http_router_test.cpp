// Route matching, middleware order and the JSON envelope of errors.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "http/json_body.hpp"
#include "http/router.hpp"

using namespace zn::http;
namespace json = boost::json;

namespace {

// Builds a Request with only method, path and body set; headers and params start empty.
Request make(std::string method, std::string path, std::string body = {}) {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

// Answers with its own name under "route" plus every captured path parameter, so a test can see
// which route ran and what it captured.
Handler says(std::string what) {
    return [what](Request& req) {
        json::object o{{"route", what}};
        for (const auto& [k, v] : req.params) o[k] = v;
        return json_ok(o);
    };
}

// Parses a response body as a JSON object; as_object throws if the body is not an object.
json::object body_of(const Response& r) { return json::parse(r.body).as_object(); }

TEST(HttpRouter, MatchesLiteralsBeforeParametersAndFillsParameters) {
    Router router;
    router.add("GET", "/app/api/user/me", says("me"));
    router.add("GET", "/app/api/user/:id", says("user"));
    router.add("GET", "/app/api/user/:id/posts/:postId", says("post"));
    router.add("POST", "/app/api/user/:id", says("update"));
    router.add("GET", "/app/files/*", says("files"));

    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* route;
        std::vector<std::pair<const char*, const char*>> params;
    };
    // "me" is a literal and wins over :id although both match; a trailing slash still matches;
    // HEAD is answered by the GET route; the wildcard captures the rest, slashes included, under
    // the key "*"; DELETE on a known path gives 405, while a path with too few or too many
    // segments gives 404.
    const Case cases[] = {
        {"GET", "/app/api/user/me", 200, "me", {}},
        {"GET", "/app/api/user/42", 200, "user", {{"id", "42"}}},
        {"GET", "/app/api/user/42/", 200, "user", {{"id", "42"}}},
        {"HEAD", "/app/api/user/42", 200, "user", {{"id", "42"}}},
        {"POST", "/app/api/user/7", 200, "update", {{"id", "7"}}},
        {"GET", "/app/api/user/7/posts/9", 200, "post", {{"id", "7"}, {"postId", "9"}}},
        {"GET", "/app/files/a/b.png", 200, "files", {{"*", "a/b.png"}}},
        {"DELETE", "/app/api/user/7", 405, nullptr, {}},
        {"GET", "/app/api/user", 404, nullptr, {}},
        {"GET", "/app/api/user/7/posts", 404, nullptr, {}},
        {"GET", "/elsewhere", 404, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        Request req = make(c.method, c.path);
        const Response r = router.dispatch(req);
        EXPECT_EQ(r.status, c.status);
        const auto body = body_of(r);
        // Error answers carry success false and a message string instead of a route name.
        if (c.route) {
            EXPECT_EQ(body.at("route").as_string(), c.route);
            for (const auto& [k, v] : c.params) EXPECT_EQ(body.at(k).as_string(), v);
        } else {
            EXPECT_EQ(body.at("success"), false);
            EXPECT_TRUE(body.at("message").is_string());
        }
    }
}

TEST(HttpRouter, RejectsBadPatterns) {
    Router router;
    router.add("GET", "/a/:id", says("a"));
    // A second pattern of the same shape is refused even with a different parameter name, as are a
    // pattern without a leading slash, a wildcard that is not last and a parameter without a name.
    EXPECT_THROW(router.add("GET", "/a/:other", says("dup")), std::invalid_argument);
    EXPECT_THROW(router.add("GET", "relative", says("x")), std::invalid_argument);
    EXPECT_THROW(router.add("GET", "/a/*/b", says("x")), std::invalid_argument);
    EXPECT_THROW(router.add("GET", "/a/:", says("x")), std::invalid_argument);
}

TEST(HttpRouter, RunsMiddlewaresInOrderAndLetsThemAnswer) {
    Router router;
    std::vector<std::string> trace;
    // Middleware registered with use runs before the middlewares chained onto a single route, as
    // the trace order shows.
    router.use([&](Request& req, const Next& next) {
        trace.push_back("global");
        return next(req);
    });
    Middleware auth = [&](Request& req, const Next& next) {
        trace.push_back("auth");
        // Answers 401 itself without calling next, so stamp and the handler never run, which the
        // first trace confirms.
        if (!req.bearer_token()) return json_error(401, "Sin sesión", "UNAUTHORIZED");
        req.context["user"] = std::string(*req.bearer_token());
        return next(req);
    };
    Middleware stamp = [&](Request& req, const Next& next) {
        trace.push_back("stamp");
        // Calls next first and edits the answer afterwards, so the header is added to whatever the
        // handler returned.
        Response r = next(req);
        r.set_header("X-Stamp", "1");
        return r;
    };
    router.add("GET", "/me", chain({auth, stamp}, [&](Request& req) {
                   trace.push_back("handler");
                   return json_ok({{"user", req.context.at("user")}});
               }));

    Request anonymous = make("GET", "/me");
    EXPECT_EQ(router.dispatch(anonymous).status, 401);
    EXPECT_EQ(trace, (std::vector<std::string>{"global", "auth"}));

    trace.clear();
    Request signed_in = make("GET", "/me");
    signed_in.headers = {{"authorization", "Bearer abc.def"}};
    const Response r = router.dispatch(signed_in);
    EXPECT_EQ(r.status, 200);
    // Header lookup ignores case: set as X-Stamp, read as x-stamp.
    EXPECT_EQ(r.header("x-stamp"), "1");
    EXPECT_EQ(body_of(r).at("user").as_string(), "abc.def");
    EXPECT_EQ(trace, (std::vector<std::string>{"global", "auth", "stamp", "handler"}));
}

TEST(HttpRouter, TurnsThrownErrorsIntoEnvelopes) {
    Router router;
    router.add("GET", "/banned", [](Request&) -> Response {
        // The extra fields passed to Error follow message and code in the body, in the order
        // given.
        throw Error(403, "Cuenta suspendida", "BANNED", {{"permanent", true}, {"reason", "spam"}});
    });
    router.add("GET", "/broken", [](Request&) -> Response { throw std::runtime_error("secret detail"); });
    router.add("POST", "/echo", [](Request& req) { return json_ok({{"got", parse_json_object(req)}}); });
    // A throw from middleware must end in the same 500 envelope as a throw from a handler.
    router.use([](Request& req, const Next& next) {
        if (req.path == "/guarded") throw std::logic_error("middleware broke");
        return next(req);
    });
    router.add("GET", "/guarded", says("never"));

    Request banned = make("GET", "/banned");
    const Response b = router.dispatch(banned);
    EXPECT_EQ(b.status, 403);
    EXPECT_EQ(b.body, R"({"success":false,"message":"Cuenta suspendida","code":"BANNED","permanent":true,"reason":"spam"})");

    for (const char* path : {"/broken", "/guarded"}) {
        Request req = make("GET", path);
        const Response r = router.dispatch(req);
        EXPECT_EQ(r.status, 500);
        // Neither exception's text reaches the body.
        EXPECT_EQ(r.body.find("detail"), std::string::npos) << "internal details stay in the log";
        EXPECT_EQ(r.body.find("broke"), std::string::npos);
    }

    struct Case {
        const char* body;
        int status;
    };
    // Empty and whitespace-only bodies are accepted; invalid JSON, a top-level array and text
    // after a valid object give 400.
    for (const Case c : {Case{"", 200}, Case{"  \n", 200}, Case{R"({"a":1})", 200}, Case{"{bad", 400},
                         Case{"[1,2]", 400}, Case{R"({"a":1} x)", 400}}) {
        SCOPED_TRACE(c.body);
        Request req = make("POST", "/echo", c.body);
        const Response r = router.dispatch(req);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 400) {
            EXPECT_EQ(body_of(r).at("success"), false);
            EXPECT_FALSE(body_of(r).at("message").as_string().empty());
        }
    }
}

TEST(HttpEnvelope, KeepsFieldOrderAndShapes) {
    // Keys keep insertion order, inside nested objects too (z before a), and success comes first.
    EXPECT_EQ(json_ok({{"token", "t"}, {"user", json::object{{"z", 1}, {"a", 2}}}}).body,
              R"({"success":true,"token":"t","user":{"z":1,"a":2}})");
    EXPECT_EQ(json_data(json::array{1, 2}).body, R"({"success":true,"data":[1,2]})");
    // Without a code argument the error body has no code field.
    const Response e = json_error(429, "Demasiados intentos");
    EXPECT_EQ(e.status, 429);
    EXPECT_EQ(e.body, R"({"success":false,"message":"Demasiados intentos"})");
    EXPECT_EQ(e.header("content-type"), "application/json; charset=utf-8");
}

TEST(HttpRequest, ReadsBearerTokensStrictly) {
    struct Case {
        const char* header;
        std::optional<std::string_view> token;
    };
    // The scheme matches in any case, and extra spaces after the scheme and trailing spaces are
    // dropped; a missing or empty token, another scheme, or a scheme glued to the token give no
    // token.
    const Case cases[] = {
        {"Bearer abc", "abc"}, {"bearer abc ", "abc"}, {"Bearer   abc", "abc"},
        {"Bearer", std::nullopt}, {"Bearer ", std::nullopt}, {"Basic abc", std::nullopt}, {"Bearerabc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Request r;
        r.headers = {{"authorization", c.header}};
        EXPECT_EQ(r.bearer_token(), c.token);
    }
    Request none;
    EXPECT_EQ(none.bearer_token(), std::nullopt);
}

}  // namespace

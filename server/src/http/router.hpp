#pragma once
// One router for every REST route. Patterns are absolute paths whose segments are literals or
// ":name" parameters, optionally ending in "*" (matches any rest, available as param "*").
//   router.use(log_requests);                                   // runs for every routed request
//   router.add("GET", "/app/api/user/me", chain({require_auth, suspension_gate}, get_me));
// Handlers run synchronously on an I/O thread and must be thread-safe. A route whose handler does
// slow CPU work (password hashing) is added with {.blocking = true}: the HTTP server then runs it,
// middlewares included, on its blocking pool while the connection waits. A thrown http::Error
// becomes its JSON error; any other exception a 500 with a generic message (details are logged).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/log_sink.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace zn::http {

using Handler = std::function<Response(Request&)>;
using Next = std::function<Response(Request&)>;
// A middleware either answers by itself or calls next(req) and may change its answer.
using Middleware = std::function<Response(Request&, const Next& next)>;

// Wraps a handler in middlewares; the first one listed runs first.
Handler chain(std::vector<Middleware> middlewares, Handler handler);

struct RouteOptions {
    // The handler blocks for a long time (e.g. hashes a password): keep it off the I/O threads.
    bool blocking = false;
    // The route takes uploads: bodies up to the server's upload limit (every other route takes the
    // small limit), written to a file as they arrive (Request::body_file) and read only after
    // `head_guards` accepted the request's head. An upload route must have head guards (who may
    // upload is decided before a byte of the body is taken).
    bool upload = false;
    // Middlewares run on the head (params filled, body empty) before the body is read; the first
    // answer that is not a call of next() refuses the request. The handler's own chain still runs.
    std::vector<Middleware> head_guards;
};

class Router {
public:
    Router();
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Registers a route. Throws std::invalid_argument for a malformed pattern or a duplicate.
    void add(std::string method, std::string pattern, Handler handler, RouteOptions options = {});
    // Where failed handlers are logged (the HTTP server sets its own).
    void set_log(LogSink log);
    // Adds a middleware that runs, in order of addition, before every matched route.
    void use(Middleware middleware);

    enum class Match { found, wrong_method, none };
    // Looks the request up; on `found` fills req.params.
    Match match(Request& req) const;
    // True when the request's route was added as blocking (false for unknown paths).
    bool blocking(const Request& req) const;
    // The options of the route the request selects, or nullptr (unknown path or method).
    const RouteOptions* options_for(const Request& req) const;
    // Runs the head guards of the request's route on its head: their refusal, or nullopt.
    std::optional<Response> check_head(Request& head) const;
    // Runs the matched route through the middlewares. Unknown paths answer 404 and known
    // paths with another method 405, both as JSON errors.
    Response dispatch(Request& req) const;
    // Like dispatch(), but nullopt instead of the 404 when no route has this path.
    std::optional<Response> dispatch_known(Request& req) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zn::http

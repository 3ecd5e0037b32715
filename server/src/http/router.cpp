/*
 * Matches requests to registered routes and runs them through middlewares. A path is split into
 * non-empty segments and compared with each route's segments; select_route picks among the matches
 * and serves match, blocking, options_for, check_head and dispatch_known. Every middleware and
 * handler call is wrapped by guarded, so exceptions become JSON error responses at each layer. A
 * handler failure carries its log line in Response::failure, which dispatch_known and check_head
 * write to the log sink.
 */
#include "http/router.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zn::http {
namespace {

// Empty segments are dropped: "/a//b/" and "a/b" both give {"a","b"}, and "/" gives none.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        out.push_back(path.substr(i, j - i));
        i = j;
    }
    return out;
}

struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::string> segments;  // literal, ":name" or "*" (last only)
    Handler handler;
    RouteOptions options;

    bool matches(const std::vector<std::string_view>& parts,
                 std::map<std::string, std::string>* params) const {
        const bool wildcard = !segments.empty() && segments.back() == "*";
        const std::size_t fixed = wildcard ? segments.size() - 1 : segments.size();
        if (wildcard ? parts.size() < fixed : parts.size() != fixed) return false;
        for (std::size_t i = 0; i < fixed; ++i) {
            const std::string& s = segments[i];
            // split_path never yields an empty segment, so front() has a character; parameter
            // segments match any part, and only literals must be equal.
            if (s.front() != ':' && s != parts[i]) return false;
        }
        // Selection tests with params null; only the chosen route fills them.
        if (params) {
            for (std::size_t i = 0; i < fixed; ++i)
                if (segments[i].front() == ':') (*params)[segments[i].substr(1)] = std::string(parts[i]);
            if (wildcard) {
                std::string rest;
                // The rest is rejoined with single slashes: "/files/a//b" gives "*" = "a/b".
                for (std::size_t i = fixed; i < parts.size(); ++i) {
                    if (!rest.empty()) rest += '/';
                    rest += parts[i];
                }
                (*params)["*"] = std::move(rest);
            }
        }
        return true;
    }
};

// A thrown Error becomes its json_error; any other std::exception becomes a generic 500 whose
// details go only into failure. Exceptions not derived from std::exception are not caught.
template <class F>
Response guarded(Request& req, F&& f) {
    try {
        return f();
    } catch (const Error& e) {
        return json_error(e.status, e.what(), e.code, e.extra);
    } catch (const std::exception& e) {
        Response r = json_error(500, "Error interno del servidor", "INTERNAL");
        r.failure = "[http] " + req.method + " " + req.path + " failed: " + e.what();
        return r;
    }
}

}  // namespace

Handler chain(std::vector<Middleware> middlewares, Handler handler) {
    Handler h = std::move(handler);
    // Wrapping in reverse makes the first listed middleware the outermost, so it runs first.
    for (auto it = middlewares.rbegin(); it != middlewares.rend(); ++it) {
        h = [mw = std::move(*it), next = std::move(h)](Request& req) {
            // Each next call is guarded, so an inner Error reaches the outer middleware as a
            // Response it may change, not as an exception unwinding through it.
            Next safe_next = [&next](Request& r) { return guarded(r, [&] { return next(r); }); };
            return mw(req, safe_next);
        };
    }
    return h;
}

struct Router::Impl {
    std::vector<Route> routes;
    std::vector<Middleware> middlewares;
    std::vector<std::string> blocking_methods;  // methods of the blocking routes: others skip the lookup
    LogSink log;
};

Router::Router() : impl_(std::make_unique<Impl>()) {}
Router::~Router() = default;

void Router::add(std::string method, std::string pattern, Handler handler, RouteOptions options) {
    if (options.upload && options.head_guards.empty())
        throw std::invalid_argument("an upload route needs head guards: " + pattern);
    if (pattern.empty() || pattern.front() != '/')
        throw std::invalid_argument("route pattern must start with '/': " + pattern);
    Route r;
    for (auto seg : split_path(pattern)) {
        // A bare ":" would give a parameter with an empty name.
        if (seg == ":" ) throw std::invalid_argument("unnamed parameter in route: " + pattern);
        // Tests the previous segment, so any segment after "*" throws.
        if (!r.segments.empty() && r.segments.back() == "*")
            throw std::invalid_argument("'*' must be the last segment: " + pattern);
        r.segments.emplace_back(seg);
    }
    // Parameter names are erased for the duplicate check: "/u/:id" and "/u/:name" conflict under
    // the same method because they match the same paths.
    auto shape = [](const std::vector<std::string>& segments) {
        std::vector<std::string> out;
        for (const auto& s : segments) out.push_back(s.front() == ':' ? ":" : s);
        return out;
    };
    for (const auto& other : impl_->routes)
        if (other.method == method && shape(other.segments) == shape(r.segments))
            throw std::invalid_argument("duplicate route: " + method + " " + pattern);
    r.method = std::move(method);
    r.pattern = std::move(pattern);
    r.handler = std::move(handler);
    r.options = std::move(options);
    // Each method is recorded once, so blocking() can answer false without a lookup for methods
    // that have no blocking route.
    if (r.options.blocking && std::find(impl_->blocking_methods.begin(), impl_->blocking_methods.end(), r.method) ==
                                impl_->blocking_methods.end())
        impl_->blocking_methods.push_back(r.method);
    impl_->routes.push_back(std::move(r));
}

void Router::use(Middleware middleware) { impl_->middlewares.push_back(std::move(middleware)); }

void Router::set_log(LogSink log) { impl_->log = std::move(log); }

namespace {
// The route for the request: literal segments win over parameters (longest literal prefix).
const Route* select_route(const std::vector<Route>& routes, const Request& req,
                          const std::vector<std::string_view>& parts, bool& path_known) {
    // path_known becomes true for any route whose segments fit, whatever its method, which lets
    // callers tell 405 from 404.
    const Route* best = nullptr;
    std::size_t best_score = 0;
    path_known = false;
    for (const auto& r : routes) {
        if (!r.matches(parts, nullptr)) continue;
        path_known = true;
        // A GET route also serves HEAD.
        if (r.method != req.method && !(req.method == "HEAD" && r.method == "GET")) continue;
        std::size_t score = 0;
        for (const auto& s : r.segments) {
            // The score counts literal segments before the first parameter or wildcard: for
            // "/app/api/user/me", "/app/api/user/:id" scores 3 and "/app/api/user/me" scores 4, so
            // the literal route wins.
            if (s.front() == ':' || s == "*") break;
            ++score;
        }
        // Only a strictly higher score replaces the best, so on a tie the earlier-added route
        // stays.
        if (!best || score > best_score) best = &r, best_score = score;
    }
    return best;
}

Response run_middlewares(const std::vector<Middleware>& mws, std::size_t i, const Handler& h,
                         Request& req) {
    // Past the last global middleware the handler itself runs, also guarded.
    if (i == mws.size()) return guarded(req, [&] { return h(req); });
    Next next = [&mws, i, &h](Request& r) { return run_middlewares(mws, i + 1, h, r); };
    return guarded(req, [&] { return mws[i](req, next); });
}
}  // namespace

Router::Match Router::match(Request& req) const {
    const auto parts = split_path(req.path);
    bool path_known = false;
    const Route* r = select_route(impl_->routes, req, parts, path_known);
    if (!r) return path_known ? Match::wrong_method : Match::none;
    r->matches(parts, &req.params);
    return Match::found;
}

bool Router::blocking(const Request& req) const {
    const auto& methods = impl_->blocking_methods;
    // HEAD is looked up as GET, as in select_route.
    const std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
    if (std::find(methods.begin(), methods.end(), method) == methods.end()) return false;
    bool path_known = false;
    const Route* r = select_route(impl_->routes, req, split_path(req.path), path_known);
    return r && r->options.blocking;
}

const RouteOptions* Router::options_for(const Request& req) const {
    bool path_known = false;
    const Route* r = select_route(impl_->routes, req, split_path(req.path), path_known);
    return r ? &r->options : nullptr;
}

std::optional<Response> Router::check_head(Request& head) const {
    const auto parts = split_path(head.path);
    bool path_known = false;
    const Route* r = select_route(impl_->routes, head, parts, path_known);
    if (!r || r->options.head_guards.empty()) return std::nullopt;
    r->matches(parts, &head.params);
    for (const auto& guard : r->options.head_guards) {
        bool passed = false;
        Response answer = guarded(head, [&] {
            // The guard's next only records the call and returns an empty Response; the handler
            // never runs here.
            return guard(head, [&passed](Request&) {
                passed = true;
                return Response{};
            });
        });
        if (!answer.failure.empty()) impl_->log.write_error(answer.failure);
        // The first guard that answers without calling next refuses the head, with its answer,
        // which is a 500 if it threw; later guards do not run.
        if (!passed) return answer;
    }
    return std::nullopt;
}

std::optional<Response> Router::dispatch_known(Request& req) const {
    const auto parts = split_path(req.path);
    bool path_known = false;
    const Route* r = select_route(impl_->routes, req, parts, path_known);
    if (!r) {
        // A known path under another method answers 405 here; only a path no route fits returns
        // nullopt for the caller to handle.
        if (path_known) return json_error(405, "Método no permitido", "METHOD_NOT_ALLOWED");
        return std::nullopt;
    }
    r->matches(parts, &req.params);
    Response answer = run_middlewares(impl_->middlewares, 0, r->handler, req);
    // The log text is cleared once written so it does not travel on with the response.
    if (!answer.failure.empty()) {
        impl_->log.write_error(answer.failure);
        answer.failure.clear();
    }
    return answer;
}

Response Router::dispatch(Request& req) const {
    if (auto r = dispatch_known(req)) return std::move(*r);
    return json_error(404, "Ruta no encontrada", "NOT_FOUND");
}

}  // namespace zn::http

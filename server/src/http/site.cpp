/*
 * Answers requests from a shared, read-only Site: the router first, then static folders for GET
 * and HEAD, then the router again as the fallback. It also picks the realtime mount for a path and
 * hands out connection slots that keep the open-connection count. Static answers carry the file
 * path, its content type, nosniff and no-cache.
 */
#include "http/site.hpp"

#include "http/static_files.hpp"

namespace zn::http {

ConnectionSlot Site::take_slot() {
    connections->fetch_add(1, std::memory_order_relaxed);
    // The release lambda holds its own copy of the shared counter, so it can decrement the counter
    // even after the Site is gone.
    return ConnectionSlot(nullptr, [count = connections](void*) { count->fetch_sub(1, std::memory_order_relaxed); });
}

const RealtimeMount* Site::realtime_for(std::string_view path) const {
    // The first mount in vector order wins. The path either starts with the prefix, or is the
    // prefix without its last character: "/rt" matches the prefix "/rt/".
    for (const auto& m : realtime)
        if (path.substr(0, m.prefix.size()) == m.prefix ||
            (path.size() + 1 == m.prefix.size() && m.prefix.substr(0, path.size()) == path))
            return &m;
    return nullptr;
}

Response Site::answer(Request& req) const {
    // Routes the router knows take precedence over static files at the same path.
    if (auto r = router->dispatch_known(req)) return std::move(*r);
    if (req.method != "GET" && req.method != "HEAD") return router->dispatch(req);
    for (const auto& m : statics) {
        std::string_view path = req.path;
        // Also accepts the mount point without its trailing slash: "/ui" matches the prefix "/ui/"
        // with an empty relative path, which resolves to the folder's index.html.
        if (path.substr(0, m.prefix.size()) != m.prefix && std::string(path) + "/" != m.prefix) continue;
        std::string_view rel = path.size() >= m.prefix.size() ? path.substr(m.prefix.size()) : "";
        if (auto file = resolve_static(m.dir, rel)) {
            Response r;
            r.file = *file;
            r.set_header("Content-Type", std::string(mime_type(*file)));
            r.set_header("X-Content-Type-Options", "nosniff");
            r.set_header("Cache-Control", "no-cache");
            return r;
        }
    }
    // No static file was found, so the router gives the final answer.
    return router->dispatch(req);
}

}  // namespace zn::http

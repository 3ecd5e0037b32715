/*
 * Turns a URL path below a mount point into a real file inside the mounted folder, and names a
 * content type from the file extension. Checks happen in two stages. First the text is checked for
 * NUL bytes, backslashes and segments that start with a dot. Then the path is canonicalised, with
 * symbolic links followed, and compared component by component against the canonical root.
 */
#include "http/static_files.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <utility>

namespace zn::http {
namespace fs = std::filesystem;

namespace {
// Compares whole path components, not characters: the root "/srv/ui" does not contain
// "/srv/uix/a", because "uix" differs from "ui".
bool inside(const fs::path& root, const fs::path& p) {
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        // A root that ends in a separator yields an empty last element, and it is skipped. q still
        // advances, but only past the final component.
        if (r->empty()) continue;  // trailing separator of root
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}
}  // namespace

std::optional<fs::path> resolve_static(const fs::path& root, std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path rel;
    std::size_t i = 0;
    // The condition uses <= so the last segment is still read when there is no trailing slash.
    // Empty segments are dropped, so "a//b/" becomes a/b, and an empty path stays empty and names
    // the root itself.
    while (i <= relative.size()) {
        std::size_t j = relative.find('/', i);
        if (j == std::string_view::npos) j = relative.size();
        std::string_view seg = relative.substr(i, j - i);
        if (!seg.empty()) {
            // This also refuses names such as ".env" anywhere in the path, and not only at the
            // end.
            if (seg.front() == '.') return std::nullopt;  // ".", "..", hidden files
            rel /= std::string(seg);
        }
        i = j + 1;
    }
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    // canonical fails for a path that does not exist, so a missing file returns nullopt at this
    // point.
    fs::path target = fs::canonical(real_root / rel, ec);
    if (ec || !inside(real_root, target)) return std::nullopt;
    if (fs::is_directory(target, ec)) {
        // The index.html may itself be a symbolic link, so it is canonicalised and checked against
        // the root again.
        target = fs::canonical(target / "index.html", ec);
        if (ec || !inside(real_root, target)) return std::nullopt;
    }
    // This refuses sockets, devices and a folder that has no index.html.
    if (!fs::is_regular_file(target, ec)) return std::nullopt;
    return target;
}

std::string_view mime_type(const fs::path& file) {
    static const std::pair<std::string_view, std::string_view> table[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".xml", "application/xml"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".ico", "image/x-icon"},
        {".bmp", "image/bmp"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".oga", "audio/ogg"},
        {".m4a", "audio/mp4"},
        {".aac", "audio/aac"},
        {".opus", "audio/opus"},
        {".weba", "audio/webm"},
        {".mp4", "video/mp4"},
        {".m4v", "video/mp4"},
        {".webm", "video/webm"},
        {".ogv", "video/ogg"},
        {".mov", "video/quicktime"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},
        {".zip", "application/zip"},
        {".lottie", "application/zip"},
    };
    std::string ext = file.extension().string();
    // The match ignores case, so ".PNG" gives image/png. Only the last extension counts:
    // "a.tar.gz" looks up ".gz", finds nothing and falls back to octet-stream.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, type] : table)
        if (e == ext) return type;
    return "application/octet-stream";
}

}  // namespace zn::http

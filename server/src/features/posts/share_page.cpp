// The public pages behind shared links: "/app/share?postId=" shows the post's author and first
// words with a button that opens its comments in the app; a post that does not exist or that is
// not public gets the same neutral page. "/app/invite" invites to install the app.
#include <string>

#include "features/posts/routes.hpp"
#include "features/posts/text.hpp"
#include "http/params.hpp"
#include "http/response.hpp"

namespace zn::features::posts {

namespace {

// Escapes the five characters that matter in HTML text and in single- or double-quoted attributes,
// so one result can go in either place.
std::string escape_html(std::string_view s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

// The first words of the text (whole words, about 160 UTF-16 units), on one line.
std::string first_words(const std::string& text) {
    // Tabs and line breaks become single spaces one for one, so the text stays on one line and the
    // length checks measure the flattened text.
    std::string flat;
    for (char ch : text) flat += (ch == '\n' || ch == '\r' || ch == '\t') ? ' ' : ch;
    if (utf16_length(flat) <= 160) return flat;
    auto cut = prefix_utf16(flat, 160);
    // The cut steps back to the last space only when that space lies past byte 40, so a long first
    // word is not cut down to nearly nothing. For example, a 200-unit text with no space after
    // byte 40 is cut mid-word at 160 units. The added ellipsis makes the result one unit longer
    // than the cut.
    if (const auto space = cut.find_last_of(' '); space != std::string::npos && space > 40) cut.resize(space);
    return cut + "…";
}

// Builds every page of this file. Title and description are escaped here, but `body` goes in raw,
// so callers must escape anything they place in it. The Content-Security-Policy allows only inline
// styles and same-origin images, so the pages load no script.
http::Response page(const std::string& title, const std::string& description, const std::string& body) {
    http::Response r;
    r.set_header("Content-Type", "text/html; charset=utf-8");
    r.set_header("X-Content-Type-Options", "nosniff");
    r.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    r.set_header("Cache-Control", "no-cache");
    r.body = "<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>" + escape_html(title) + "</title>"
             "<meta property=\"og:title\" content=\"" + escape_html(title) + "\">"
             "<meta property=\"og:description\" content=\"" + escape_html(description) + "\">"
             "<style>body{font-family:system-ui,sans-serif;background:#14121c;color:#eee;display:flex;"
             "min-height:100vh;margin:0;align-items:center;justify-content:center}"
             "main{max-width:32rem;padding:2rem;text-align:center}p{white-space:pre-wrap;line-height:1.5}"
             "a.button{display:inline-block;margin-top:1rem;padding:.8rem 1.4rem;border-radius:999px;"
             "background:#8a2be2;color:#fff;text-decoration:none;font-weight:600}</style></head><body><main>" +
             body + "</main></body></html>";
    return r;
}

// A bad id, a missing post and a community post all get this same page, so the response does not
// reveal which case applied.
http::Response neutral_share_page() {
    return page("Zephyrnest", "Publicación en Zephyrnest",
                "<h1>Zephyrnest</h1><p>Esta publicación no está disponible.</p>"
                "<a class=\"button\" href=\"zephyrnest://open/home.html\">Abrir Zephyrnest</a>");
}

}  // namespace

void install_public_pages(FeatureContext& ctx) {
    const auto& s = ctx.services;
    ctx.router.add("GET", "/app/share", [&s](http::Request& req) {
        // A missing or unparsable postId is answered at once, without opening a database
        // connection.
        const auto id = http::parse_id(req.query_param("postId").value_or(""));
        if (!id) return neutral_share_page();
        // The inner join on users means a post whose author row is gone yields no row and gets the
        // neutral page.
        const auto row = store::with_connection(s.db, [&](store::Connection& c) {
            return c.exec("SELECT p.content, p.community_id, u.username FROM posts p JOIN users u ON u.id = p.user_id "
                          "WHERE p.id = $1",
                          *id);
        });
        // Only personal posts are public; a community's posts stay inside the app.
        if (row.empty() || !row.first().is_null("community_id")) return neutral_share_page();
        const auto& r = row.first();
        const std::string author = r.text("username");
        const std::string words = first_words(r.text("content"));
        // The link is built from the parsed number, so only digits follow "postId=".
        const std::string link = "zephyrnest://open/comments.html?postId=" + std::to_string(*id);
        // The title passes the raw author name because page() escapes titles itself, while the
        // body escapes the name here.
        return page("Publicación de " + author + " en Zephyrnest", words,
                    "<h1>" + escape_html(author) + "</h1><p>" + escape_html(words) + "</p>"
                    "<a class=\"button\" href=\"" + escape_html(link) + "\">Ver comentarios en Zephyrnest</a>");
    });
    ctx.router.add("GET", "/app/invite", [](http::Request&) {
        return page("Descargar Zephyrnest", "La red social de los jugadores.",
                    "<h1>Zephyrnest</h1><p>La red social de los jugadores: publicaciones, chats, directos y más.</p>"
                    "<p>Instala la aplicación de escritorio y entra con tu cuenta.</p>"
                    "<a class=\"button\" href=\"zephyrnest://open/home.html\">Abrir Zephyrnest</a>");
    });
}

}  // namespace zn::features::posts

/*
 * Creates the tables for the application catalogue and for each user's app history, cleans
 * client-supplied ids and names, and turns catalogue rows into JSON. register_app upserts a row
 * and then reads it back through find_app, so callers always receive the stored entry.
 * record_history and history share the user_app_history table. history joins that table with the
 * catalogue so that the catalogue's name, icon and flag win whenever an entry exists.
 */
#include "features/apps/catalogue.hpp"

#include <boost/json.hpp>

#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::apps {
namespace json = boost::json;

// A single migration. is_game has no default, so new entries start unclassified (NULL). History
// rows are deleted with their user, and the index on (user_id, last_seen_at) matches the filter
// and order used by history().
std::vector<store::Migration> migrations() {
    return {{"apps/0001_create", R"sql(
CREATE TABLE apps (
    package_name TEXT PRIMARY KEY,
    app_name TEXT NOT NULL,
    icon_url TEXT NOT NULL DEFAULT '',
    is_game INTEGER,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE TABLE user_app_history (
    user_id BIGINT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    package_name TEXT NOT NULL,
    app_name TEXT NOT NULL,
    first_seen_at BIGINT NOT NULL,
    last_seen_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, package_name)
);
CREATE INDEX user_app_history_recent ON user_app_history (user_id, last_seen_at);
)sql"}};
}

// The length limit applies to the trimmed text. Bytes at 0x80 and above pass, so UTF-8 ids are
// kept, but backslash is rejected as well as "/".
std::optional<std::string> clean_app_id(std::string_view id) {
    std::string out = http::trim(id);
    if (out.empty() || out.size() > 255) return std::nullopt;
    for (unsigned char ch : out)
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\') return std::nullopt;
    return out;
}

std::string clean_app_name(std::string_view name) {
    // Whole UTF-8 characters only: control characters and broken sequences are dropped.
    std::string out;
    std::size_t chars = 0;
    // The limit counts kept characters, not bytes. Dropped control characters and skipped broken
    // bytes do not count towards the 100.
    for (std::size_t i = 0; i < name.size() && chars < 100;) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // Sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3 and 11110xxx gives 4. A stray continuation byte or 0xF8 and above gives 0. For
        // example, 0xC3 >> 5 == 6, so the length is 2.
        const std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool whole = len > 0 && i + len <= name.size();
        for (std::size_t k = 1; whole && k < len; ++k)
            whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        // Only the bad lead byte is skipped, and decoding resyncs at the next byte. For "\xC3A",
        // 0xC3 is dropped and 'A' is kept.
        if (!whole) {
            ++i;
            continue;
        }
        // Only one-byte control characters are dropped; multibyte characters are always copied
        // whole.
        if (!(len == 1 && (lead < 0x20 || lead == 0x7f))) {
            out.append(name.substr(i, len));
            ++chars;
        }
        i += len;
    }
    // Trimming happens after the cut, so leading spaces count towards the 100 and the result can
    // be shorter than that.
    return http::trim(out);
}

namespace {
json::object app_json(const store::Row& r) {
    json::object o;
    o["package_name"] = r.text("package_name");
    o["app_name"] = r.text("app_name");
    // The column defaults to '', and an empty icon is reported as null, the same as a missing one.
    if (auto icon = r.opt_text("icon_url"); icon && !icon->empty()) o["icon_url"] = *icon;
    else o["icon_url"] = nullptr;
    // NULL means not classified and becomes JSON null; any nonzero value becomes true.
    if (auto g = r.opt_integer("is_game")) o["is_game"] = *g != 0;
    else o["is_game"] = nullptr;
    return o;
}
}  // namespace

std::optional<json::object> find_app(store::Connection& c, std::string_view package) {
    auto r = c.exec("SELECT package_name, app_name, icon_url, is_game FROM apps WHERE package_name = $1", package);
    if (r.empty()) return std::nullopt;
    return app_json(r.first());
}

json::object register_app(store::Connection& c, std::string_view package, std::string_view name,
                          std::string_view icon_url) {
    const auto now = store::now_ms();
    // An existing row is only touched when it has no icon and this call brings one, and even then
    // the name stays. In every other case the conflict leaves the row as it was.
    c.exec("INSERT INTO apps (package_name, app_name, icon_url, created_at, updated_at) VALUES ($1, $2, $3, $4, $4) "
           "ON CONFLICT (package_name) DO UPDATE SET icon_url = excluded.icon_url, updated_at = excluded.updated_at "
           "WHERE apps.icon_url = '' AND excluded.icon_url <> ''",
           package, name, icon_url, now);
    // The row was inserted or already present on this same connection, so the dereference relies
    // on find_app finding it.
    return *find_app(c, package);
}

void record_history(store::Connection& c, std::int64_t user_id, std::string_view package, std::string_view name,
                    std::int64_t now_ms) {
    // first_seen_at is set only on the first report; later reports refresh the name and
    // last_seen_at.
    c.exec("INSERT INTO user_app_history (user_id, package_name, app_name, first_seen_at, last_seen_at) "
           "VALUES ($1, $2, $3, $4, $4) ON CONFLICT (user_id, package_name) DO UPDATE SET "
           "app_name = excluded.app_name, last_seen_at = excluded.last_seen_at",
           user_id, package, name, now_ms);
}

json::array history(store::Connection& c, std::int64_t user_id) {
    json::array out;
    // Through the LEFT JOIN, an app missing from the catalogue keeps the name from the history row
    // and gets null icon and flag. Ties on last_seen_at are ordered by package name so the order
    // is stable.
    for (const auto& r :
         c.exec("SELECT h.package_name, COALESCE(a.app_name, h.app_name) AS app_name, a.icon_url, a.is_game "
                "FROM user_app_history h LEFT JOIN apps a ON a.package_name = h.package_name "
                "WHERE h.user_id = $1 ORDER BY h.last_seen_at DESC, h.package_name",
                user_id)
             .rows)
        out.push_back(app_json(r));
    return out;
}

}  // namespace zn::features::apps

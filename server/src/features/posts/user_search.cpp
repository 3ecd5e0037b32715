/*
 * Turns the search text into a LIKE pattern over the normalized names and maps each matching row
 * of users to a JSON object with its id, name, picture and frame.
 */
#include "features/posts/user_search.hpp"

#include <boost/json.hpp>

#include "features/users/validation.hpp"
#include "http/params.hpp"

namespace zn::features::posts {
namespace json = boost::json;

namespace {
// Puts a backslash, the query's escape character, before %, _ and the backslash itself so they
// match literally: "a_b" becomes "a\_b" and the pattern "%a\_b%".
std::string like_escaped(std::string_view s) {
    std::string out;
    for (char ch : s) {
        if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}
}  // namespace

json::array search_users(store::Connection& c, std::string_view text) {
    const auto needle = like_escaped(users::normalize_username(http::trim(text)));
    json::array out;
    // $1 finds the text anywhere in the name, and $2 ranks names that start with it (rank 0)
    // before the rest; ties are ordered by normalized name.
    for (const auto& r : c.exec("SELECT id, username, profile_pic_url, equipped_frame FROM users "
                                "WHERE username_norm LIKE $1 ESCAPE '\\' "
                                "ORDER BY CASE WHEN username_norm LIKE $2 ESCAPE '\\' THEN 0 ELSE 1 END, username_norm "
                                "LIMIT $3",
                                "%" + needle + "%", needle + "%", kUserSearchLimit)
                             .rows)
        out.push_back(json::object{{"id", r.integer("id")},
                                   {"username", r.text("username")},
                                   {"profile_pic_url", r.text("profile_pic_url")},
                                   {"equipped_frame", r.text("equipped_frame")}});
    return out;
}

}  // namespace zn::features::posts

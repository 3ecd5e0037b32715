/*
 * Rewrites SQL written for SQLite into PostgreSQL's words and reads PostgreSQL text results back
 * into Values. Each scanner walks the text one character at a time and hands any quoted run to
 * skip_quoted, so literals and quoted identifiers are copied unchanged. translate_query runs
 * translate_casts before translate_types, because the cast rewrite looks for the word BLOB, which
 * translate_types would already have turned into BYTEA.
 */
#include "store/postgres/pg_text.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace zn::store::postgres {
namespace {

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Compares byte by byte through toupper, and strings of different lengths never match, so INT does
// not equal INTEGER.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Index just past a quoted run starting at `i` ('...' or "..." with doubled quotes inside).
std::size_t skip_quoted(std::string_view s, std::size_t i) {
    const char q = s[i++];
    while (i < s.size()) {
        if (s[i] == q) {
            // A doubled quote is an escaped quote, so both characters are skipped and 'it''s' ends
            // after its last quote; an unterminated run returns s.size() and takes the rest of the
            // input.
            if (i + 1 < s.size() && s[i + 1] == q) { i += 2; continue; }
            return i + 1;
        }
        ++i;
    }
    return i;
}

}  // namespace

std::string translate_types(std::string_view ddl) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTypes{{
        {"INTEGER", "BIGINT"}, {"REAL", "DOUBLE PRECISION"}, {"BLOB", "BYTEA"}}};
    std::string out;
    out.reserve(ddl.size() + 16);
    std::size_t i = 0;
    while (i < ddl.size()) {
        const char c = ddl[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = skip_quoted(ddl, i);
            out.append(ddl.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < ddl.size() && ddl[i + 1] == '-') {
            // A -- comment is copied through to the end of its line, and the newline itself then
            // goes out through the last branch.
            const std::size_t end = ddl.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? ddl.size() : end;
            out.append(ddl.substr(i, stop - i));
            i = stop;
        } else if (word_char(c)) {
            // Whole words are compared, so INTEGER becomes BIGINT while INTEGERS or MY_INTEGER
            // stay as written; this applies to any word outside quotes and comments, not only to
            // column types.
            std::size_t end = i;
            while (end < ddl.size() && word_char(ddl[end])) ++end;
            const auto word = ddl.substr(i, end - i);
            std::string_view replacement = word;
            for (const auto& [from, to] : kTypes)
                if (iequals(word, from)) replacement = to;
            out.append(replacement);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

// Index of the ')' closing the '(' at `open`, or npos.
std::size_t closing(std::string_view s, std::size_t open) {
    // Depth counts from the '(' at open, so nested parentheses and those inside quotes are passed
    // over; unbalanced input gives npos.
    int depth = 0;
    for (std::size_t i = open; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') { i = skip_quoted(s, i); continue; }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return i;
        ++i;
    }
    return std::string_view::npos;
}

// Position of the last top-level " AS " inside s (depth 0, outside quotes), or npos.
std::size_t last_as(std::string_view s) {
    // Only depth 0 counts, so in the inner text CAST(a AS TEXT) AS BLOB the AS inside the
    // parentheses is passed over and the one before BLOB is kept.
    std::size_t found = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') { i = skip_quoted(s, i); continue; }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // AS must begin a word and be followed by whitespace, so the letters in HAS or ASC do not
        // match.
        if (depth == 0 && i + 4 <= s.size() && (i == 0 || !word_char(s[i - 1])) && iequals(s.substr(i, 2), "AS") &&
            i + 2 < s.size() && std::isspace(static_cast<unsigned char>(s[i + 2])))
            found = i;
        ++i;
    }
    return found;
}

std::string translate_casts(std::string_view sql) {
    std::string out;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = skip_quoted(sql, i);
            out.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        if ((i == 0 || !word_char(sql[i - 1])) && i + 5 <= sql.size() && iequals(sql.substr(i, 4), "CAST") &&
            sql.find_first_not_of(" \t\n", i + 4) != std::string_view::npos &&
            sql[sql.find_first_not_of(" \t\n", i + 4)] == '(') {
            const std::size_t open = sql.find_first_not_of(" \t\n", i + 4);
            const std::size_t close = closing(sql, open);
            if (close != std::string_view::npos) {
                const auto inner = sql.substr(open + 1, close - open - 1);
                const auto as = last_as(inner);
                if (as != std::string_view::npos) {
                    auto type = inner.substr(as + 2);
                    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) type.remove_prefix(1);
                    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.remove_suffix(1);
                    // Only casts to BLOB are rewritten; any other CAST falls through and is copied
                    // one character at a time, so casts nested inside it are still examined.
                    if (iequals(type, "BLOB")) {
                        auto expr = inner.substr(0, as);
                        while (!expr.empty() && std::isspace(static_cast<unsigned char>(expr.back()))) expr.remove_suffix(1);
                        // The expression is translated first, so a nested CAST AS BLOB is
                        // rewritten too: CAST(name AS BLOB) becomes convert_to(name, 'UTF8').
                        out += "convert_to(" + translate_casts(expr) + ", 'UTF8')";
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

std::string translate_query(std::string_view sql) { return translate_types(translate_casts(sql)); }

Value parse_value(unsigned oid, std::string_view text) {
    switch (oid) {
        case 16:  // bool
            return std::int64_t{text == "t" ? 1 : 0};
        case 20: case 21: case 23: case 26: {  // int8, int2, int4, oid
            std::int64_t v = 0;
            // Text that from_chars cannot parse leaves v at 0.
            std::from_chars(text.data(), text.data() + text.size(), v);
            return v;
        }
        case 700: case 701:  // float4, float8
            return std::strtod(std::string(text).c_str(), nullptr);
        case 1700: {  // numeric
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // A numeric that parses as a whole int64 stays an integer: 42 gives 42, while 42.5
            // stops from_chars at the dot and is read as the double 42.5.
            if (ec == std::errc() && end == text.data() + text.size()) return v;
            return std::strtod(std::string(text).c_str(), nullptr);
        }
        default:
            return std::string(text);
    }
}

bool may_write(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
    std::size_t end = i;
    while (end < sql.size() && word_char(sql[end])) ++end;
    const auto word = sql.substr(i, end - i);
    for (std::string_view ro : {"SELECT", "VALUES", "SHOW", "EXPLAIN"})
        if (iequals(word, ro)) return false;
    // Any other first word, such as WITH or INSERT, or an empty statement, counts as a possible
    // write.
    return true;
}

}  // namespace zn::store::postgres

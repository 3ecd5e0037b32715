#include "store/postgres/pg_text.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace zn::store::postgres {
namespace {

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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
            const std::size_t end = ddl.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? ddl.size() : end;
            out.append(ddl.substr(i, stop - i));
            i = stop;
        } else if (word_char(c)) {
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

Value parse_value(unsigned oid, std::string_view text) {
    switch (oid) {
        case 16:  // bool
            return std::int64_t{text == "t" ? 1 : 0};
        case 20: case 21: case 23: case 26: {  // int8, int2, int4, oid
            std::int64_t v = 0;
            std::from_chars(text.data(), text.data() + text.size(), v);
            return v;
        }
        case 700: case 701:  // float4, float8
            return std::strtod(std::string(text).c_str(), nullptr);
        case 1700: {  // numeric
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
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
    return true;
}

}  // namespace zn::store::postgres

#include "store/database.hpp"

#include "store/postgres/postgres_database.hpp"
#include "store/sqlite/sqlite_database.hpp"

namespace zn::store {

const Value& Row::at(std::string_view column) const {
    for (std::size_t i = 0; i < columns_->size(); ++i)
        if ((*columns_)[i] == column) return values_.at(i);
    throw Error("no column named " + std::string(column));
}

std::int64_t Row::integer(std::string_view column) const {
    const Value& v = at(column);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (std::holds_alternative<std::monostate>(v)) return 0;
    throw Error("column " + std::string(column) + " is not a number");
}

std::optional<std::int64_t> Row::opt_integer(std::string_view column) const {
    if (is_null(column)) return std::nullopt;
    return integer(column);
}

double Row::real(std::string_view column) const {
    const Value& v = at(column);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (std::holds_alternative<std::monostate>(v)) return 0;
    throw Error("column " + std::string(column) + " is not a number");
}

std::string Row::text(std::string_view column) const {
    const Value& v = at(column);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

std::optional<std::string> Row::opt_text(std::string_view column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

const Row& Result::first() const {
    if (rows.empty()) throw Error("query returned no row");
    return rows.front();
}

std::unique_ptr<Database> open_database(const std::string& url, int pool_size) {
    std::string_view u = url;
    if (u.starts_with("postgres://") || u.starts_with("postgresql://"))
        return std::make_unique<postgres::PostgresDatabase>(url, pool_size);
    if (u.starts_with("sqlite:")) u.remove_prefix(7);
    if (u.empty()) throw Error("database address is empty");
    return std::make_unique<sqlite::SqliteDatabase>(std::string(u), pool_size);
}

}  // namespace zn::store

#pragma once
// Schema migrations. Each feature contributes an ordered list; start-up applies the ones not yet
// recorded in the table schema_migrations, each in its own transaction, in the order given.
#include <string>
#include <vector>

#include "store/database.hpp"

namespace zn::store {

struct Migration {
    std::string id;   // unique and stable forever, e.g. "users/0001_create"
    std::string sql;  // one or more statements; {{ID}} = auto-increment primary key column type
};

// Replaces the portable macros of migration SQL with the dialect's own text.
std::string translate_ddl(std::string_view sql, std::string_view dialect);

// Applies the pending migrations; returns the ids applied now. A failing migration throws
// store::Error naming it, and leaves the earlier ones applied.
std::vector<std::string> migrate(Database& db, const std::vector<Migration>& migrations);

}  // namespace zn::store

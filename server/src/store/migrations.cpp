#include "store/migrations.hpp"

#include <set>

#include "store/time.hpp"

namespace zn::store {

std::string translate_ddl(std::string_view sql, std::string_view dialect) {
    static constexpr std::string_view kId = "{{ID}}";
    const std::string_view id_type =
        dialect == "postgres" ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    std::string out;
    out.reserve(sql.size());
    for (std::size_t i = 0; i < sql.size();) {
        if (sql.substr(i, kId.size()) == kId) {
            out += id_type;
            i += kId.size();
        } else {
            out += sql[i++];
        }
    }
    return out;
}

std::vector<std::string> migrate(Database& db, const std::vector<Migration>& migrations) {
    auto conn = db.acquire();
    conn->execute_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations (id TEXT PRIMARY KEY, applied_at BIGINT NOT NULL)");

    std::set<std::string> seen;
    for (const auto& m : migrations)
        if (!seen.insert(m.id).second) throw Error("duplicate migration id: " + m.id);

    std::vector<std::string> applied;
    for (const auto& m : migrations) {
        bool done = transact(*conn, true, [&](Connection& c) {
            if (!c.exec("SELECT id FROM schema_migrations WHERE id = $1", m.id).empty()) return false;
            try {
                c.execute_script(translate_ddl(m.sql, c.dialect()));
            } catch (const Error& e) {
                throw Error("migration " + m.id + " failed: " + e.what());
            }
            c.exec("INSERT INTO schema_migrations (id, applied_at) VALUES ($1, $2)", m.id, now_ms());
            return true;
        });
        if (done) applied.push_back(m.id);
    }
    return applied;
}

}  // namespace zn::store

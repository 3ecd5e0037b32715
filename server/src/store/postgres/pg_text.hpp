#pragma once
// Text-level pieces of the PostgreSQL driver, free of any connection so that they are tested alone:
// migration types written the SQLite way, values read back from PostgreSQL's text format, and the
// first keyword of a statement.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/database.hpp"

namespace zn::store::postgres {

// Column types with SQLite's meaning: INTEGER is 64-bit there (BIGINT here), REAL is 8-byte
// (DOUBLE PRECISION), BLOB is BYTEA. Words inside quotes and comments are left alone.
std::string translate_types(std::string_view ddl);

// A statement written for both dialects, in PostgreSQL's words: CAST(x AS BLOB) (SQLite's way
// to count the bytes of a text) becomes convert_to(x, 'UTF8'), and the column types as above.
std::string translate_query(std::string_view sql);

// A value of the text result format, by the column's type oid. Booleans read as 0/1, whole
// numerics (SUM over BIGINT) as integers; unknown types as text.
Value parse_value(unsigned oid, std::string_view text);

// True when the statement may change data (anything but SELECT / VALUES / SHOW / EXPLAIN).
bool may_write(std::string_view sql);

// SQLSTATE classes the driver acts on.
inline bool is_constraint_state(std::string_view state) { return state.starts_with("23"); }
// Connection failures, the server shutting down or refusing new sessions.
inline bool is_unavailable_state(std::string_view state) {
    return state.starts_with("08") || state.starts_with("57P") || state == "53300";
}

}  // namespace zn::store::postgres

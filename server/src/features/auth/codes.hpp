#pragma once
// Six-digit codes mailed for registration and for a password reset. Only a keyed hash of each
// code is stored; a code expires, allows a limited number of wrong entries and works once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"
#include "store/migrations.hpp"

namespace zn::features::auth {

std::vector<store::Migration> code_migrations();

enum class CodePurpose { registration, password_reset };

struct CodeRules {
    std::int64_t ttl_ms = 15 * 60'000;
    int max_attempts = 5;
};

// Creates a new code for the address (replacing any earlier one of the same purpose) and returns it.
std::string issue_code(store::Connection& c, std::string_view email_norm, CodePurpose purpose,
                       const CodeRules& rules, std::int64_t now_ms);

enum class CodeCheck { ok, wrong, missing_or_expired, exhausted };

// Compares `code` with the stored one. A wrong entry counts an attempt (the caller must commit it);
// the attempt that reaches the limit removes the code. Returns the id of the matching row in `row_id`.
CodeCheck check_code(store::Connection& c, std::string_view email_norm, CodePurpose purpose,
                     std::string_view code, const CodeRules& rules, std::int64_t now_ms,
                     std::int64_t* row_id = nullptr);

// Uses the code up; false when it was consumed meanwhile (two requests with the same code).
bool consume_code(store::Connection& c, std::int64_t row_id);

}  // namespace zn::features::auth

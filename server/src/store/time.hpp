#pragma once
// Times are stored as milliseconds since the Unix epoch and shown as ISO 8601 UTC text
// ("2026-03-01T12:00:00.000Z").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn::store {

std::int64_t now_ms();
std::string iso8601(std::int64_t ms);
// Accepts "YYYY-MM-DDTHH:MM:SS[.fff][Z|±HH:MM]" (also a space for "T"); nullopt when malformed.
std::optional<std::int64_t> parse_iso8601(std::string_view text);

}  // namespace zn::store

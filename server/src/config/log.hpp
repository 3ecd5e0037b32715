#pragma once
// Log lines: info on standard output, errors and debug lines on standard error; one whole line
// per call (safe from several threads).
// Debug lines are written only for the components named in the server.debug setting.
#include <string>
#include <string_view>
#include <vector>

namespace zn::log {

void info(std::string_view line);
void error(std::string_view line);

// Switches debug output on for these components ("http", "auth", "mail", "admin", ...; "all").
void enable_debug(const std::vector<std::string>& components);
bool debug_enabled(std::string_view component);
// Writes "[component] line" when the component is switched on.
void debug(std::string_view component, std::string_view line);

}  // namespace zn::log

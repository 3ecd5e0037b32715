// Host command get_app_icon: the base64 PNG of the icon of an executable, or null.
#pragma once

#include <optional>
#include <string>

#include "main/icon_source.hpp"

namespace zn {

class CommandRegistry;

// The whole extraction for one path: source, alpha rule, PNG, base64. Empty on every failure.
std::optional<std::string> app_icon_base64(icon::IconSource& source, const std::string& path);

// Registers get_app_icon (argument exePath, run on the blocking pool).
void register_icon_command(CommandRegistry& registry, icon::IconSource& source);

}  // namespace zn

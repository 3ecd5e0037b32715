#include "main/app_icon.hpp"

#include "main/commands.hpp"
#include "main/host_command_names.hpp"
#include "main/icon_pixels.hpp"

namespace zn {

std::optional<std::string> app_icon_base64(icon::IconSource& source, const std::string& path) {
    if (path.empty()) return std::nullopt;
    auto pixels = source.icon_for(path);
    if (!pixels) return std::nullopt;
    const auto needed = static_cast<std::size_t>(pixels->width) * pixels->height * 4;
    if (pixels->width < 1 || pixels->height < 1 || pixels->rgba.size() < needed) return std::nullopt;
    icon::fix_missing_alpha(pixels->rgba);
    return icon::rgba_to_png_base64(pixels->width, pixels->height, pixels->rgba);
}

void register_icon_command(CommandRegistry& registry, icon::IconSource& source) {
    registry.add(command::kGetAppIcon, RunOn::blocking, [&source](const Args& args) -> CommandResult {
        auto path = required_string(args, command::kGetAppIcon, "exePath");
        if (!path) return Error{path.error()};
        const auto icon = app_icon_base64(source, path.value());
        return icon ? json_text(*icon) : json_null();
    });
}

}  // namespace zn

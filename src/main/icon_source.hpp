// The shell's icon for a file, as the desktop shows it (one implementation per operating system).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zn::icon {

// Straight (not premultiplied) RGBA rows without padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class IconSource {
public:
    virtual ~IconSource() = default;
    // The large icon the desktop shows for the file at `path`; empty when the file does not exist
    // or no icon can be produced. Called on the blocking pool, possibly from several threads.
    virtual std::optional<Pixels> icon_for(const std::string& path) = 0;
};

}  // namespace zn::icon

namespace zn::icon {

// The icon source of this operating system.
std::unique_ptr<IconSource> make_system_icon_source();

}  // namespace zn::icon

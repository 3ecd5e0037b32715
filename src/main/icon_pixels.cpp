#include "main/icon_pixels.hpp"

#include <utility>

#include "main/base64.hpp"

namespace zn::icon {

void fix_missing_alpha(std::span<std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0) return;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

void bgra_to_rgba(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    fix_missing_alpha(pixels);
}

std::optional<std::string> rgba_to_png_base64(int width, int height,
                                              std::span<const std::uint8_t> rgba) {
    auto png = encode_png(width, height, rgba);
    if (!png) return std::nullopt;
    return base64_encode(*png);
}

}  // namespace zn::icon

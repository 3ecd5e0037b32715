#include "main/icon_pixels.hpp"

#include <png.h>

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

std::optional<std::vector<std::uint8_t>> encode_png(int width, int height,
                                                    std::span<const std::uint8_t> rgba) {
    if (width < 1 || height < 1) return std::nullopt;
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::nullopt;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::optional<std::string> rgba_to_png_base64(int width, int height,
                                              std::span<const std::uint8_t> rgba) {
    auto png = encode_png(width, height, rgba);
    if (!png) return std::nullopt;
    return base64_encode(*png);
}

}  // namespace zn::icon

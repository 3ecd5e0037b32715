// PNG encoding with libpng.
#include <png.h>

#include "main/icon_pixels.hpp"

namespace zn::icon {

std::optional<std::vector<std::uint8_t>> encode_png(int width, int height,
                                                    std::span<const std::uint8_t> rgba) {
    // Zero or negative sizes are refused, and so is a buffer shorter than width × height × 4 bytes
    // (4096 for 32 × 32); extra bytes are ignored.
    if (width < 1 || height < 1) return std::nullopt;
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return std::nullopt;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;

    png_alloc_size_t size = 0;
    // Works in two passes: a null buffer makes libpng report the needed size, and row stride 0
    // means tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Trims to the bytes actually written.
    out.resize(size);
    return out;
}

}  // namespace zn::icon

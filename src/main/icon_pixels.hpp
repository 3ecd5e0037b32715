// The icon pixel pipeline shared by every icon source: 32-bit BGRA rows become RGBA (with the
// rule for icons that carry no alpha), then an 8-bit RGBA PNG, then base64.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zn::icon {

// Exchanges the blue and red byte of every 4-byte pixel, in place. When every alpha byte is 0
// (an icon without an alpha channel) every alpha byte becomes 255.
void bgra_to_rgba(std::span<std::uint8_t> pixels);

// Sets every alpha byte of RGBA pixels to 255 when all of them are 0.
void fix_missing_alpha(std::span<std::uint8_t> rgba);

// Encodes width x height RGBA pixels (rows without padding) as an 8-bit RGBA PNG. Empty on
// failure (zero size, short buffer, encoder error). One encoder per operating system
// (<os>_png_encoder.cpp).
std::optional<std::vector<std::uint8_t>> encode_png(int width, int height,
                                                    std::span<const std::uint8_t> rgba);

// The whole tail of the pipeline: RGBA pixels to the base64 text of their PNG.
std::optional<std::string> rgba_to_png_base64(int width, int height,
                                              std::span<const std::uint8_t> rgba);

}  // namespace zn::icon

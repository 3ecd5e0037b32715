/*
 * Checks the icon encoding steps against known answers: base64 against fixed vectors, BGRA to RGBA
 * with its alpha rule, and PNG output by decoding it again with libpng's simplified reader and
 * reading its header bytes.
 */
#include "main/icon_pixels.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include "main/base64.hpp"

namespace zn::icon {
namespace {

TEST(Base64, MatchesTheStandardVectors) {
    // One, two and three input bytes give two, three and four characters before padding; the last
    // case puts both non-alphanumeric characters into the output.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& [in, out] : cases) {
        std::vector<std::uint8_t> bytes(in.begin(), in.end());
        EXPECT_EQ(base64_encode(bytes), out) << in;
    }
}

TEST(BgraToRgba, SwapsRedAndBlueAndFixesMissingAlpha) {
    struct Case {
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        // With alpha: kept as it is, even where it is 0.
        {{1, 2, 3, 0, 10, 20, 30, 128}, {3, 2, 1, 0, 30, 20, 10, 128}},
        // Every alpha 0: an icon without alpha comes out opaque.
        {{1, 2, 3, 0, 10, 20, 30, 0}, {3, 2, 1, 255, 30, 20, 10, 255}},
        {{}, {}},
    };
    // If any pixel has a nonzero alpha, every alpha is kept, zeros included; only a buffer whose
    // alphas are all zero is made opaque.
    for (auto& c : cases) {
        bgra_to_rgba(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

// Decodes a PNG with libpng's reader into RGBA.
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& png, png_uint_32& w, png_uint_32& h,
                                 png_byte& color_type, png_byte& depth, png_byte& interlace) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    // The signature and chunk preamble take 16 bytes and width and height four each, so depth,
    // colour type and interlace sit at offsets 24, 25 and 28.
    w = image.width;
    h = image.height;
    // The header bytes: colour type 6 (RGBA), depth 8, no interlace.
    depth = png[24], color_type = png[25], interlace = png[28];
    return out;
}

TEST(EncodePng, WritesEightBitRgbaThatDecodesToTheSamePixels) {
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    // Multiplying by 7 and truncating to a byte varies the 4,096 bytes, so any moved or altered
    // pixel breaks the comparison.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
    const auto png = encode_png(32, 32, rgba);
    ASSERT_TRUE(png);
    png_uint_32 w, h;
    png_byte type, depth, interlace;
    EXPECT_EQ(decode(*png, w, h, type, depth, interlace), rgba);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 32u);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(interlace, 0);

    const auto text = rgba_to_png_base64(32, 32, rgba);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, base64_encode(*png));
    EXPECT_EQ(text->rfind("iVBORw0KGgo", 0), 0u);  // the PNG signature
}

TEST(EncodePng, RefusesBadSizes) {
    // Sixteen bytes hold 2 x 2 pixels, while 3 x 3 needs 36.
    std::vector<std::uint8_t> rgba(16);
    EXPECT_FALSE(encode_png(0, 2, rgba));
    EXPECT_FALSE(encode_png(2, -1, rgba));
    EXPECT_FALSE(encode_png(3, 3, rgba));  // buffer shorter than 3 x 3 x 4
}

}  // namespace
}  // namespace zn::icon

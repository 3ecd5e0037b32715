// The application catalogue: ids and names from clients, icon checks (a PNG is decoded and written
// again, nothing else is stored), files stored by content, idempotent registration, and the app history.
#include <png.h>

#include <fstream>
#include <iterator>

#include "eio/base64.hpp"
#include "features/apps/catalogue.hpp"
#include "features/apps/icon.hpp"
#include "features/apps/registration.hpp"
#include "social_test_support.hpp"

namespace zn::features::apps {
namespace {
namespace json = boost::json;
namespace fs = std::filesystem;

// A width × height RGBA PNG filled with one colour.
std::string make_png(unsigned width, unsigned height, unsigned char red = 200) {
    // libpng's simplified API: the image is described in png_image and written from a plain RGBA
    // buffer, four bytes per pixel.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 1] = 20;
        pixels[i + 2] = 30;
        pixels[i + 3] = 255;
    }
    // The first call, with a null buffer, only stores the needed size; the second writes into a
    // string of that size, and resize trims it to the bytes actually written.
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    png_image_free(&image);
    return out;
}

// CRC-32 as PNG chunks carry it.
std::uint32_t chunk_crc(std::string_view bytes) {
    // Bitwise CRC-32: 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
    // the polynomial is XORed in only for set bits without a branch.
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// The same PNG with a valid text chunk inserted after IHDR.
std::string with_text_chunk(const std::string& png, const std::string& text) {
    // The CRC covers the chunk type and data but not the length field, so it is taken over "tEXt"
    // + text.
    const std::string type_and_data = "tEXt" + text;
    const auto crc = chunk_crc(type_and_data);
    std::string chunk;
    // Length and CRC are written big-endian, most significant byte first, as PNG stores them; the
    // length counts only the data.
    for (int shift : {24, 16, 8, 0}) chunk.push_back(char((text.size() >> shift) & 0xff));
    chunk += type_and_data;
    for (int shift : {24, 16, 8, 0}) chunk.push_back(char((crc >> shift) & 0xff));
    // 8 signature bytes, then IHDR's 4-byte length, 4-byte type, 13 data bytes and 4-byte CRC make
    // 33 bytes, so the new chunk lands right after IHDR.
    const std::size_t after_ihdr = 8 + 4 + 4 + 13 + 4;
    return png.substr(0, after_ihdr) + chunk + png.substr(after_ihdr);
}

// Surrounding spaces are trimmed and non-ASCII kept, while empty, blank, path separators and
// control characters are refused; 255 bytes pass and 256 do not, pinning the length limit.
TEST(AppIds, ClientIdsAreTrimmedAndRefusedWhenUnsafe) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"minecraft.exe", "minecraft.exe"},
        {"  code.exe ", "code.exe"},
        {"com.example.game", "com.example.game"},
        {"Juego ñ.exe", "Juego ñ.exe"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"a/b", std::nullopt},
        {"..\\evil", std::nullopt},
        {"tab\there", std::nullopt},
        {std::string(256, 'a'), std::nullopt},
        {std::string(255, 'a'), std::string(255, 'a')},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(clean_app_id(in), expected) << in;
}

TEST(AppNames, DisplayNamesKeepWholeCharactersOnly) {
    // ñ is two bytes in UTF-8, so this string is 100 characters and 200 bytes.
    const std::string hundred_enye = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "ñ";
        return s;
    }();
    // Control bytes 0x01 and 0x7f and the invalid 0xff are dropped in place ("bad \xff byte" keeps
    // both spaces). A trailing lone 0xc3 is dropped and the space before it trimmed. The length
    // cut removes all of "más" rather than splitting a character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Minecraft", "Minecraft"},
        {"  Notepad \n", "Notepad"},
        {"a\x01" "b\x7f" "c", "abc"},
        {"bad \xff byte", "bad  byte"},
        {"cut \xc3", "cut"},
        {hundred_enye + "más", hundred_enye},
        {"<b>x</b>", "<b>x</b>"},  // stored as text; pages escape it
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(clean_app_name(in), expected) << in;
}

// The decoded bytes are not a real PNG: this step checks only the encoding and the size, and the
// image check is left to normalize_png.
TEST(AppIcons, Base64IsDecodedWithOrWithoutTheDataUrlPrefixWithinTheLimit) {
    const IconLimits limits{.max_bytes = 64, .max_dimension = 16};
    const std::string bytes = "\x89PNG-not-really";
    const auto b64 = eio::base64_encode(bytes);
    EXPECT_EQ(decode_icon_base64(b64, limits), bytes);
    EXPECT_EQ(decode_icon_base64("data:image/png;base64," + b64, limits), bytes);
    // Each is refused with 400: text outside the alphabet, empty input, 65 bytes against max_bytes
    // 64, and 200 'A's, which decode to 150 bytes (200 / 4 × 3).
    for (const std::string bad : {std::string("not base64!"), std::string(""), eio::base64_encode(std::string(65, 'x')),
                                  std::string(200, 'A')}) {
        try {
            decode_icon_base64(bad, limits);
            ADD_FAILURE() << "accepted " << bad.substr(0, 20);
        } catch (const http::Error& e) {
            EXPECT_EQ(e.status, 400);
        }
    }
}

TEST(AppIcons, OnlyCompletePngsOfSaneSizeAreAcceptedAndTheyAreWrittenAgainClean) {
    const IconLimits limits{.max_bytes = 1 << 20, .max_dimension = 256};
    const auto good = make_png(32, 32);
    // The text chunk holds a keyword, a NUL separator and script text under a valid CRC, so the
    // file is well-formed and only rewriting the image can drop the chunk.
    const auto tagged = with_text_chunk(good, std::string("Comment") + '\0' + "<script>alert(1)</script>");

    const auto clean = normalize_png(tagged, limits);
    EXPECT_EQ(clean.find("tEXt"), std::string::npos) << "extra chunks are not kept";
    EXPECT_EQ(clean.find("<script>"), std::string::npos);
    // Reading the header back proves the output is a PNG with the input's 32 × 32 size.
    png_image check{};
    check.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&check, clean.data(), clean.size()));
    EXPECT_EQ(check.width, 32u);
    EXPECT_EQ(check.height, 32u);
    png_image_free(&check);

    // Each must fail with 400 INVALID_ICON. 257 and 300 exceed max_dimension 256 in one direction,
    // and byte 20 is the first byte of IHDR's height, so flipping it leaves the stored CRC wrong.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"not a PNG", "<html><script>alert(1)</script></html>"},
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"too wide", make_png(257, 1)},
        {"too tall", make_png(1, 300)},
        {"corrupt IHDR", [&] { auto p = good; p[20] ^= 0x55; return p; }()},
    };
    for (const auto& [what, bytes] : refused) {
        try {
            normalize_png(bytes, limits);
            ADD_FAILURE() << what << " accepted";
        } catch (const http::Error& e) {
            EXPECT_EQ(e.status, 400) << what;
            EXPECT_EQ(e.code, "INVALID_ICON") << what;
        }
    }
}

class Catalogue : public zn::testing::SocialTest {
protected:
    // Uploads go inside the temporary folder so they are removed with it; icon_max_dimension 128
    // lets the 16 × 16 icons through.
    Catalogue() {
        services.uploads_dir = fs::path(dir.path()) / "uploads";
        cfg.set("apps.icon_max_dimension", "128");
    }
    // The red value changes the pixel bytes, so different values give different icon content.
    std::string icon_b64(unsigned char red = 200) { return eio::base64_encode(make_png(16, 16, red)); }
    // Maps a /uploads/... URL back to a path under uploads_dir and returns its bytes, or an empty
    // string when the file cannot be opened.
    std::string file_of(const json::value& icon_url) {
        std::string url(icon_url.as_string());
        std::ifstream f(services.uploads_dir / url.substr(std::string("/uploads/").size()), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

TEST_F(Catalogue, IconsAreStoredOnceByContent) {
    // {} takes the IconLimits defaults.
    const auto png = normalize_png(make_png(8, 8), {});
    const auto a = store_icon(services.uploads_dir, png);
    const auto b = store_icon(services.uploads_dir, png);
    // Storing the same bytes twice returns the same URL.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.starts_with("/uploads/app_icons/") && a.ends_with(".png")) << a;
    EXPECT_EQ(file_of(json::value(a)), png);
    std::size_t files = 0;
    // Exactly one file shows the second store added nothing and no temporary file remained.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(services.uploads_dir / "app_icons")) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(Catalogue, AutoRegistrationIsAnIdempotentUpsert) {
    const auto first = auto_register(services, "Game.exe", "Mi Juego", icon_b64(10));
    EXPECT_EQ(first.at("package_name"), json::value("Game.exe"));
    EXPECT_EQ(first.at("app_name"), json::value("Mi Juego"));
    EXPECT_TRUE(first.at("is_game").is_null()) << "new applications wait for classification";
    EXPECT_FALSE(file_of(first.at("icon_url")).empty());

    // A different name and icon for a known id return the first row unchanged.
    const auto again = auto_register(services, "Game.exe", "Otro nombre", icon_b64(99));
    EXPECT_EQ(again, first) << "a second registration changes nothing";
    // "garbage" is no valid icon, yet no error follows, so an entry that already has an icon skips
    // the icon check.
    EXPECT_EQ(auto_register(services, "Game.exe", "", "garbage"), first) << "a known icon is not checked again";

    const auto unnamed = auto_register(services, "tool.exe", "  ", icon_b64());
    // A blank display name falls back to the package id.
    EXPECT_EQ(unnamed.at("app_name"), json::value("tool.exe"));

    EXPECT_EQ(error_of([&] { auto_register(services, "", "x", icon_b64()); }).code, "INVALID_APP_ID");
    // new.exe is a valid id, so the refusal is the icon's; find_app then shows no row was written.
    EXPECT_EQ(error_of([&] { auto_register(services, "new.exe", "x", "bm90IGEgcG5n"); }).code, "INVALID_ICON");
    EXPECT_FALSE(write([&](store::Connection& c) { return find_app(c, "new.exe"); })) << "a refused icon registers nothing";
}

TEST_F(Catalogue, AnEntryWithoutIconTakesTheFirstIconRegistered) {
    // register_app with an empty icon creates a row without one.
    write([&](store::Connection& c) { register_app(c, "bare.exe", "Bare", ""); });
    const auto filled = auto_register(services, "bare.exe", "Otro", icon_b64());
    // The row keeps its name while gaining the icon from the later registration.
    EXPECT_EQ(filled.at("app_name"), json::value("Bare"));
    EXPECT_TRUE(filled.at("icon_url").is_string());
}

TEST_F(Catalogue, HistoryListsTheUsersAppsMostRecentFirstWithCatalogueData) {
    const auto ana = add_user("ana");
    const auto ben = add_user("ben");
    const auto known = auto_register(services, "known.exe", "Conocido", icon_b64());
    // ana uses known.exe twice, at 1000 and 3000; ben's secret.exe must not appear in her history.
    write([&](store::Connection& c) {
        c.exec("UPDATE apps SET is_game = 1 WHERE package_name = 'known.exe'");
        record_history(c, ana, "known.exe", "Título de ventana", 1000);
        record_history(c, ana, "notepad.exe", "Notepad", 2000);
        record_history(c, ana, "known.exe", "Otro título", 3000);
        record_history(c, ben, "secret.exe", "Secreto", 4000);
    });
    const auto list = write([&](store::Connection& c) { return history(c, ana); });
    // There is one entry per package, newest use first: known.exe (last at 3000) comes before
    // notepad.exe (2000). known.exe shows its catalogue name, not a window title, and notepad.exe,
    // never registered, has null icon_url and is_game.
    const auto expected = json::array{
        json::object{{"package_name", "known.exe"}, {"app_name", "Conocido"}, {"icon_url", known.at("icon_url")},
                     {"is_game", true}},
        json::object{{"package_name", "notepad.exe"}, {"app_name", "Notepad"}, {"icon_url", nullptr},
                     {"is_game", nullptr}},
    };
    EXPECT_EQ(list, expected);
}

}  // namespace
}  // namespace zn::features::apps

/*
 * Checks the text helpers case by case: UTF-16 to UTF-8 conversion, UTF-8 validation and repair,
 * cutting by UTF-16 units, debug-style quoting and percent decoding.
 */
#include "main/text.hpp"

#include <gtest/gtest.h>

namespace zn::text {
namespace {

TEST(Utf16ToUtf8, ConvertsAndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"Minecraft", "Minecraft"},
        {u"título ñ €", "título ñ €"},
        {u"\xD83C\xDFAE juego", "🎮 juego"},                 // a surrogate pair
        {u"a\xD800z", "a\xEF\xBF\xBDz"},                      // lone high surrogate
        {u"a\xDC00z", "a\xEF\xBF\xBDz"},                      // lone low surrogate
        {u"\xD83C", "\xEF\xBF\xBD"},                          // high surrogate at the end
        {u"\xDFAE\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // pair in the wrong order
    };
    // Each unpaired surrogate becomes one replacement sequence, so a reversed pair gives two.
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.in), c.out);
}

TEST(Utf8, ValidatesAndSanitizes) {
    struct Case {
        std::string in;
        bool valid;
        std::string sanitized;
    } cases[] = {
        {"plain", true, "plain"},
        {"ñandú 🎮", true, "ñandú 🎮"},
        {"bad \xFF byte", false, "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", false, "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", false, "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", false, "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // The repaired strings show one replacement per rejected byte: two for the cut sequence and
    // for the overlong form, three for the encoded surrogate.
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
        std::string s = c.in;
        sanitize_utf8(s);
        EXPECT_EQ(s, c.sanitized);
    }
}

TEST(TruncateUtf16Units, CutsLikeAFixedTitleBuffer) {
    EXPECT_EQ(truncate_utf16_units("abc", 511), "abc");
    EXPECT_EQ(truncate_utf16_units(std::string(600, 'x'), 511), std::string(511, 'x'));
    // 510 letters and one emoji (two units): the cut leaves the emoji's first half.
    EXPECT_EQ(truncate_utf16_units(std::string(510, 'x') + "🎮", 511),
              std::string(510, 'x') + "\xEF\xBF\xBD");
    // Three letters count one unit each, the emoji two and ñ one, giving 6.
    EXPECT_EQ(utf16_length(std::string(3, 'x') + "🎮ñ"), 6u);
}

TEST(DebugQuote, EscapesLikeADebugPrint) {
    EXPECT_EQ(debug_list({}), "[]");
    EXPECT_EQ(debug_list({"/usr/bin/zephyrnest", "zephyrnest://open/chat?id=3"}),
              R"(["/usr/bin/zephyrnest", "zephyrnest://open/chat?id=3"])");
    // Backslashes, quotes, tab and newline get short escapes, other control bytes a braced
    // hexadecimal form, and non-ASCII text is kept.
    EXPECT_EQ(debug_quote(R"(C:\Games\a "b")"), R"("C:\\Games\\a \"b\"")");
    EXPECT_EQ(debug_quote("tab\there\nnl\x01"), R"("tab\there\nnl\u{1}")");
    EXPECT_EQ(debug_quote("ñ 🎮"), "\"ñ 🎮\"");
}

TEST(PercentDecode, DecodesValidEscapesOnly) {
    EXPECT_EQ(percent_decode("/a%20b.html"), "/a b.html");
    EXPECT_EQ(percent_decode("/%C3%B1.json"), "/ñ.json");
    // A percent sign at the end, a non-hex pair or a truncated escape is copied through unchanged.
    EXPECT_EQ(percent_decode("/100%"), "/100%");
    EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
    EXPECT_EQ(percent_decode("%2F"), "/");
}

}  // namespace
}  // namespace zn::text

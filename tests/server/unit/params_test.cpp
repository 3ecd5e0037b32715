// What routes and realtime handlers read from outside input: ids from text, JSON values, route and
// query parameters, and trimmed texts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "http/params.hpp"
#include "http/response.hpp"

namespace zn::http {
namespace {
namespace json = boost::json;

// Runs fn and returns the status of a thrown Error, or 0 when nothing was thrown; other exceptions
// propagate.
int status_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Error& e) {
        return e.status;
    }
    return 0;
}

// Signs, leading zeros, spaces, exponents and zero are all refused. Eighteen nines fit in int64,
// while nineteen exceed its maximum of about 9.22e18 and are refused instead of wrapping.
TEST(Params, OnlyPositiveDecimalIntegersAreIds) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42}, {"1", 1}, {"0", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt},
        {"4x", std::nullopt}, {" 4", std::nullopt}, {"999999999999999999", 999999999999999999},
        {"9999999999999999999", std::nullopt}, {"1e3", std::nullopt}, {"007", std::nullopt}, {"+7", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_id(text), expected) << text;

    // id_field accepts integers, digit strings and integral doubles, and treats null or a missing
    // key as absent; zero, negatives, fractions, non-numeric strings and booleans throw 400.
    const auto body = json::parse(R"({"n":7,"s":"8","d":9.0,"z":0,"neg":-1,"f":1.5,"null":null,"bad":"x","t":true})").as_object();
    EXPECT_EQ(id_field(body, "n", "n"), 7);
    EXPECT_EQ(id_field(body, "s", "s"), 8);
    EXPECT_EQ(id_field(body, "d", "d"), 9);
    EXPECT_EQ(id_field(body, "null", "null"), std::nullopt);
    EXPECT_EQ(id_field(body, "missing", "missing"), std::nullopt);
    for (auto key : {"z", "neg", "f", "bad", "t"}) {
        EXPECT_EQ(status_of([&] { id_field(body, key, key); }), 400) << key;
        EXPECT_EQ(id_value(body, key), std::nullopt) << key << ": the lenient reader gives nothing";
    }
}

TEST(Params, RouteAndQueryParameters) {
    Request req;
    req.params = {{"userId", "12"}, {"bad", "12a"}};
    req.query = {{"limit", "500"}, {"zero", "0"}, {"empty", ""}, {"neg", "-1"}, {"yes", "1"}, {"no", "false"}};
    EXPECT_EQ(path_id(req, "userId", "el usuario"), 12);
    try {
        path_id(req, "bad", "el usuario");
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code, "INVALID_ID");
        // The message embeds the label passed as the third argument.
        EXPECT_STREQ(e.what(), "El identificador de el usuario no es válido.");
    }
    // The overload without a label also throws 400 for a missing parameter.
    EXPECT_EQ(status_of([&] { path_id(req, "missing"); }), 400);
    // Values above the maximum are capped, zero is kept, an empty or missing value gives the
    // default and a negative value throws 400.
    EXPECT_EQ(query_int(req, "limit", 100, 200), 200) << "capped at the maximum";
    EXPECT_EQ(query_int(req, "zero", 100, 200), 0);
    EXPECT_EQ(query_int(req, "empty", 100, 200), 100);
    EXPECT_EQ(query_int(req, "missing", 100, 200), 100);
    EXPECT_EQ(status_of([&] { query_int(req, "neg", 100, 200); }), 400);
    // "1" is true and "false" is false, while a missing flag is false.
    EXPECT_TRUE(query_flag(req, "yes"));
    EXPECT_FALSE(query_flag(req, "no"));
    EXPECT_FALSE(query_flag(req, "missing"));
}

TEST(Params, TextsAndFlags) {
    EXPECT_EQ(trim(" \t ana\r\n"), "ana");
    EXPECT_EQ(trim("  "), "");
    const auto body = json::parse(R"({"s":" x ","n":3,"null":null,"t":true,"one":"1","zero":0})").as_object();
    // text_field doesn't trim and gives "" for a non-string. body_text also gives "" for null or a
    // missing key, but throws 400 for a non-string.
    EXPECT_EQ(text_field(body, "s"), " x ");
    EXPECT_EQ(text_field(body, "n"), "");
    EXPECT_EQ(body_text(body, "null"), "");
    EXPECT_EQ(body_text(body, "missing"), "");
    EXPECT_EQ(status_of([&] { body_text(body, "n"); }), 400);
    // true and "1" are true, 0 overrides a default of true and a missing key gives the default.
    EXPECT_TRUE(flag_field(body, "t"));
    EXPECT_TRUE(flag_field(body, "one"));
    EXPECT_FALSE(flag_field(body, "zero", true));
    EXPECT_TRUE(flag_field(body, "missing", true));
}

}  // namespace
}  // namespace zn::http

// Settings: defaults, file, environment, validation, and the example file kept in step with the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/config.hpp"

namespace zn::config {
namespace {

// The map is captured by value, so the returned lookup outlives the argument. Names not in the map
// give nullopt, as an unset variable would.
Environment env_of(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Config, DefaultsThenFileThenEnvironment) {
    // smtp.url comes from the file but is overridden by ZN_SMTP_URL. The TTL " 5 " is trimmed to
    // 5, code_ttl_minutes keeps its default of 15, and the blank item in cors_origins is dropped.
    const auto c = Config::from_text(
        "# comment\n[smtp]\nurl = smtp://file:25\nfrom = a@b.c\n; other comment\n[server]\ncors_origins = http://x, ,http://y\n",
        env_of({{"ZN_SMTP_URL", "smtp://env:25"}, {"ZN_AUTH_TOKEN_TTL_HOURS", " 5 "}}));
    EXPECT_EQ(c.text("smtp.url"), "smtp://env:25");
    EXPECT_EQ(c.text("smtp.from"), "a@b.c");
    EXPECT_EQ(c.integer("auth.token_ttl_hours"), 5);
    EXPECT_EQ(c.integer("auth.code_ttl_minutes"), 15);
    EXPECT_EQ(c.list("server.cors_origins"), (std::vector<std::string>{"http://x", "http://y"}));
    EXPECT_FALSE(c.flag("server.dev"));
    // The environment name is ZN_, then the section and key in upper case, joined by underscores.
    EXPECT_EQ(Config::env_name("rate_limit", "login_max"), "ZN_RATE_LIMIT_LOGIN_MAX");
}

TEST(Config, RejectsWhatWouldSilentlyFallBack) {
    // Each case must throw ConfigError rather than be ignored or fall back to a default. "1e3"
    // from the environment is not accepted as an integer.
    const std::pair<const char*, std::map<std::string, std::string>> cases[] = {
        {"[smtp]\nulr = x\n", {}},                       // typo in a key
        {"[nosuch]\nkey = 1\n", {}},                     // unknown section
        {"url = x\n", {}},                               // key outside a section
        {"[auth]\ntoken_ttl_hours = soon\n", {}},        // not a number
        {"[auth]\ntoken_ttl_hours = -1\n", {}},          // negative
        {"[server]\ndev = maybe\n", {}},                 // not a flag
        {"", {{"ZN_REALTIME_PING_INTERVAL_MS", "1e3"}}},  // bad value from the environment
        {"[smtp\nurl = x\n", {}},                        // broken section line
    };
    for (const auto& [text, vars] : cases) EXPECT_THROW(Config::from_text(text, env_of(vars)), ConfigError) << text;
    // Looking up an unknown key throws instead of returning an empty value. Loading a missing file
    // also throws.
    EXPECT_THROW(Config().text("nope.key"), ConfigError);
    EXPECT_THROW(Config::load("/no/such/config.ini", {}), ConfigError);
}

TEST(Config, ExampleFileListsEveryKeyWithItsDefault) {
    // ZN_REPO_DIR must be defined at compile time as the root the repository paths are resolved
    // from.
    const auto path = std::filesystem::path(ZN_REPO_DIR) / "server/config.example.ini";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    // The committed example must match example_file() byte for byte.
    EXPECT_EQ(text.str(), example_file()) << "regenerate server/config.example.ini from config::example_file()";
    const auto loaded = Config::from_text(text.str(), {});
    const Config defaults;
    // Loading the example must yield every known key's default, so the example never sets a value
    // different from the defaults.
    for (const auto& k : known_keys()) {
        const std::string name = std::string(k.section) + "." + std::string(k.key);
        EXPECT_EQ(loaded.text(name), defaults.text(name)) << name;
    }
}

}  // namespace
}  // namespace zn::config

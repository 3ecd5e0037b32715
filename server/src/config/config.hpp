#pragma once
// Server settings: built-in defaults, then an optional INI file, then environment variables
// named ZN_<SECTION>_<KEY> (for example ZN_SMTP_URL for [smtp] url). Unknown keys are errors, so a
// typo never silently falls back to a default. Every key is listed in known_keys() with its default
// and a description; server/config.example.ini is rendered from that list.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zn::config {

class ConfigError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KeyInfo {
    std::string_view section;
    std::string_view key;
    std::string_view default_value;
    std::string_view doc;  // one or more comment lines, separated by '\n'
};

const std::vector<KeyInfo>& known_keys();

// Looks an environment variable up; returns nullopt when unset. Injected so tests need no real environment.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment process_environment();

class Config {
public:
    // Defaults only.
    Config();
    // Defaults, then `ini_text` (may be empty), then the environment.
    static Config from_text(std::string_view ini_text, const Environment& env);
    // Same, reading the INI text from `path` (an empty path means no file).
    static Config load(const std::string& path, const Environment& env);

    // "section.key" addressing; throws ConfigError for unknown keys or values of the wrong type.
    const std::string& text(std::string_view name) const;
    std::int64_t integer(std::string_view name) const;
    bool flag(std::string_view name) const;
    std::vector<std::string> list(std::string_view name) const;  // comma separated, trimmed, no empties

    void set(std::string_view name, std::string value);  // command-line overrides

    static std::string env_name(std::string_view section, std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The commented example file: every key with its default.
std::string example_file();

// Name of the environment variable of a "section.key".
std::string env_name_of(std::string_view name);

}  // namespace zn::config

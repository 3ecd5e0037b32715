#include "config/config.hpp"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zn::config {
namespace {

std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string full_name(std::string_view section, std::string_view key) {
    return std::string(section) + "." + std::string(key);
}

}  // namespace

Environment process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    };
}

std::string Config::env_name(std::string_view section, std::string_view key) {
    std::string out = "ZN_";
    for (char c : section) out += char(std::toupper(static_cast<unsigned char>(c)));
    out += '_';
    for (char c : key) out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string env_name_of(std::string_view name) {
    const auto dot = name.find('.');
    return Config::env_name(name.substr(0, dot), dot == std::string_view::npos ? "" : name.substr(dot + 1));
}

Config::Config() {
    for (const auto& k : known_keys()) values_[full_name(k.section, k.key)] = std::string(k.default_value);
}

Config Config::from_text(std::string_view ini_text, const Environment& env) {
    Config c;
    if (!trim(ini_text).empty()) {
        boost::property_tree::ptree tree;
        std::istringstream in{std::string(ini_text)};
        try {
            boost::property_tree::ini_parser::read_ini(in, tree);
        } catch (const boost::property_tree::ini_parser_error& e) {
            throw ConfigError("configuration file, line " + std::to_string(e.line()) + ": " + e.message());
        }
        for (const auto& [section, entries] : tree) {
            if (entries.empty() && !entries.data().empty())
                throw ConfigError("configuration key \"" + section + "\" must be inside a [section]");
            for (const auto& [key, value] : entries) {
                const std::string name = full_name(section, key);
                if (!c.values_.contains(name))
                    throw ConfigError("unknown configuration key [" + section + "] " + key);
                c.values_[name] = trim(value.data());
            }
        }
    }
    if (env) {
        for (const auto& k : known_keys())
            if (auto v = env(env_name(k.section, k.key))) c.values_[full_name(k.section, k.key)] = trim(*v);
    }
    // Validate the typed keys once, so that a bad value stops the start-up with a clear message.
    for (const auto& k : known_keys()) {
        const std::string name = full_name(k.section, k.key);
        const std::string_view d = k.default_value;
        if (d == "true" || d == "false") c.flag(name);
        else if (!d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos) c.integer(name);
    }
    return c;
}

Config Config::load(const std::string& path, const Environment& env) {
    if (path.empty()) return from_text("", env);
    std::ifstream in(path);
    if (!in) throw ConfigError("cannot read configuration file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return from_text(text.str(), env);
}

const std::string& Config::text(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw ConfigError("unknown configuration key " + std::string(name));
    return it->second;
}

std::int64_t Config::integer(std::string_view name) const {
    const std::string& v = text(name);
    std::size_t used = 0;
    long long n = 0;
    try {
        n = std::stoll(v, &used);
    } catch (...) {
        used = 0;
    }
    if (v.empty() || used != v.size() || n < 0)
        throw ConfigError("configuration key " + std::string(name) + " needs a whole number ≥ 0, got \"" + v +
                          "\" (" + env_name_of(name) + ")");
    return n;
}

bool Config::flag(std::string_view name) const {
    std::string v = text(name);
    for (char& ch : v) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off" || v.empty()) return false;
    throw ConfigError("configuration key " + std::string(name) + " needs true or false, got \"" + v + "\"");
}

std::vector<std::string> Config::list(std::string_view name) const {
    std::vector<std::string> out;
    std::string_view v = text(name);
    while (!v.empty()) {
        const auto comma = v.find(',');
        std::string item = trim(v.substr(0, comma));
        if (!item.empty()) out.push_back(std::move(item));
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
    return out;
}

void Config::set(std::string_view name, std::string value) {
    auto it = values_.find(name);
    if (it == values_.end()) throw ConfigError("unknown configuration key " + std::string(name));
    it->second = std::move(value);
}

std::string example_file() {
    std::ostringstream out;
    out << "# zephyrnest-server configuration (pass it with --config FILE).\n"
           "# Every key is shown with its default value. Lines starting with # are comments; a value runs to\n"
           "# the end of its line. Each key can also be set by the environment variable ZN_<SECTION>_<KEY>,\n"
           "# for example ZN_SMTP_URL, which wins over this file.\n";
    std::string_view section;
    for (const auto& k : known_keys()) {
        if (k.section != section) {
            section = k.section;
            out << "\n[" << section << "]\n";
        }
        std::string_view doc = k.doc;
        while (!doc.empty()) {
            const auto nl = doc.find('\n');
            out << "# " << doc.substr(0, nl) << "\n";
            if (nl == std::string_view::npos) break;
            doc.remove_prefix(nl + 1);
        }
        out << k.key << " =" << (k.default_value.empty() ? "" : " ") << k.default_value << "\n";
    }
    return out.str();
}

}  // namespace zn::config

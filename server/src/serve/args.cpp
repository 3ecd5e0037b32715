/*
 * Parses the server-mode command line into ServeArgs. Options are matched exactly, and each valued
 * option takes the next argument. Any unknown argument or malformed value stops parsing with an
 * error text. The required options are checked once every argument has been read.
 */
#include "serve/args.hpp"

#include <charconv>

namespace zn::serve {

bool split_host_port(const std::string& text, std::string& host, std::uint16_t& port) {
    std::string h, p;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The bracket form needs "]:" followed by something: "[::1]" or "[::1]x80" is refused.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        // Without brackets there must be exactly one colon, so a bare IPv6 address such as
        // "::1:80" is refused.
        if (colon == std::string::npos || text.find(':') != colon) return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // Port 0 passes the check and means any free port. "+80", "80x" and an empty host are refused.
    if (h.empty() || p.empty() || ec != std::errc{} || end != p.data() + p.size() || value > 65535) return false;
    host = h;
    port = std::uint16_t(value);
    return true;
}

std::optional<ServeArgs> parse_serve_args(const std::vector<std::string>& args, std::string& error) {
    ServeArgs out;
    bool have_listen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            // A following argument that starts with "--" counts as a missing value, so no value
            // can begin with "--".
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                error = a + " needs a value";
                return false;
            }
            // Repeating an option overwrites its earlier value, so the last one wins.
            into = args[++i];
            return true;
        };
        if (a == "--listen") {
            std::string v;
            if (!value(v)) return std::nullopt;
            if (!split_host_port(v, out.host, out.port)) {
                error = "--listen needs HOST:PORT, got \"" + v + "\"";
                return std::nullopt;
            }
            have_listen = true;
        } else if (a == "--data") {
            if (!value(out.data_dir)) return std::nullopt;
        } else if (a == "--ui") {
            if (!value(out.ui_dir)) return std::nullopt;
        } else if (a == "--config") {
            if (!value(out.config_file)) return std::nullopt;
        } else if (a == "--dev") {
            out.dev = true;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    // When both --listen and --data are missing, only the --listen error is reported.
    if (!have_listen) error = "--listen HOST:PORT is required";
    else if (out.data_dir.empty()) error = "--data DIR is required";
    if (!error.empty()) return std::nullopt;
    return out;
}

}  // namespace zn::serve

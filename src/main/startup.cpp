/*
 * Builds the boot log lines: the argument list every time, then a capture line only when
 * find_deep_link returns a link.
 */
#include "main/startup.hpp"

#include "main/deep_link.hpp"
#include "main/text.hpp"

namespace zn {

std::vector<std::string> boot_log_lines(const std::vector<std::string>& args) {
    std::vector<std::string> lines{"🔍 [Boot] CLI args: " + text::debug_list(args)};
    if (auto link = find_deep_link(args)) lines.push_back("🎯 [DeepLink/CLI] Capturado: " + *link);
    return lines;
}

}  // namespace zn

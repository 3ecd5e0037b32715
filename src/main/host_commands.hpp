// The host's basic commands (get_app_info, get_device_info, exit_app, get_initial_deep_link) and
// the two shell facilities the pages are granted: clipboard text and notifications.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zn {

class CommandRegistry;
class DeepLinkSlot;

struct Notification {
    std::string title;
    std::string body;
    std::string icon;
};

struct HostCommandDeps {
    DeepLinkSlot& deep_link;
    // Asks the application to leave its event loop with status 0.
    std::function<void()> request_exit;
    // The machine's name; empty (or not UTF-8) becomes "unknown".
    std::function<std::optional<std::string>()> hostname;
    std::function<void(const std::string& text)> write_clipboard;
    std::function<void(const Notification&)> notify;
};

void register_host_commands(CommandRegistry& registry, HostCommandDeps deps);

// The host name of this machine, if it can be read.
std::optional<std::string> system_hostname();

}  // namespace zn

#include "main/host_commands.hpp"

#include <boost/json.hpp>

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

#include "main/commands.hpp"
#include "main/deep_link.hpp"
#include "main/host_command_names.hpp"
#include "main/identity.hpp"
#include "main/text.hpp"

namespace zn {
namespace {

#if defined(_WIN32)
constexpr std::string_view kOs = "windows", kFamily = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kOs = "macos", kFamily = "unix";
#else
constexpr std::string_view kOs = "linux", kFamily = "unix";
#endif
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

std::string optional_string_arg(const Args& args, std::string_view key) {
    const auto* v = args.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

std::optional<std::string> system_hostname() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    if (!name) return std::nullopt;
    return std::string(name);
#else
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return std::nullopt;
    return std::string(buf);
#endif
}

void register_host_commands(CommandRegistry& registry, HostCommandDeps deps) {
    registry.add(command::kGetAppInfo, RunOn::caller, [](const Args&) -> CommandResult {
        boost::json::object o;
        o["name"] = identity::kProductName;
        o["version"] = identity::kVersion;
        o["platform"] = "desktop";
        return boost::json::serialize(o);
    });

    registry.add(command::kGetDeviceInfo, RunOn::caller, [hostname = deps.hostname](const Args&) -> CommandResult {
        std::optional<std::string> name = hostname ? hostname() : std::nullopt;
        if (!name || name->empty() || !text::is_valid_utf8(*name)) name = "unknown";
        boost::json::object o;
        o["os"] = kOs;
        o["arch"] = kArch;
        o["family"] = kFamily;
        o["hostname"] = *name;
        return boost::json::serialize(o);
    });

    registry.add(command::kExitApp, RunOn::caller, [exit = deps.request_exit](const Args&) -> CommandResult {
        exit();
        return json_null();
    });

    registry.add(command::kGetInitialDeepLink, RunOn::caller, [&slot = deps.deep_link](const Args&) -> CommandResult {
        const auto link = slot.take();
        return link ? json_text(*link) : json_null();
    });

    registry.add(command::kClipboardWriteText, RunOn::caller,
                 [write = deps.write_clipboard](const Args& args) -> CommandResult {
                     auto text = required_string(args, command::kClipboardWriteText, "text");
                     if (!text) return Error{text.error()};
                     write(text.value());
                     return json_null();
                 });

    registry.add(command::kNotificationNotify, RunOn::caller,
                 [notify = deps.notify](const Args& args) -> CommandResult {
                     auto title = required_string(args, command::kNotificationNotify, "title");
                     if (!title) return Error{title.error()};
                     notify(Notification{title.value(), optional_string_arg(args, "body"),
                                         optional_string_arg(args, "icon")});
                     return json_null();
                 });

    // The host shows notifications without asking the user.
    for (std::string_view name : {command::kNotificationRequestPermission, command::kNotificationPermissionState}) {
        registry.add(name, RunOn::caller, [](const Args&) -> CommandResult { return json_text("granted"); });
    }
    registry.add(command::kNotificationIsPermissionGranted, RunOn::caller,
                 [](const Args&) -> CommandResult { return json_text(true); });
}

}  // namespace zn

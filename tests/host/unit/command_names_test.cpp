// The host registers exactly the commands of the list the pages use (shared/js/platform/
// hostCommands.js, compiled into main/host_command_names.hpp): a page can never call a name the
// host does not know, and no command exists that the pages' list leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game_detector/game_detector.hpp"
#include "main/app_icon.hpp"
#include "main/commands.hpp"
#include "main/deep_link.hpp"
#include "main/host_command_names.hpp"
#include "main/host_commands.hpp"

namespace zn {
namespace {

class InlineExecutor final : public Executor {
public:
    void post(std::function<void()> task) override { task(); }
};

class NoIcons final : public icon::IconSource {
public:
    std::optional<icon::Pixels> icon_for(const std::string&) override { return std::nullopt; }
};

TEST(CommandNames, TheHostRegistersExactlyTheListedCommands) {
    InlineExecutor executor;
    CommandRegistry registry(executor, executor);
    DeepLinkSlot slot;
    register_host_commands(registry, HostCommandDeps{
        .deep_link = slot,
        .request_exit = [] {},
        .hostname = [] { return std::optional<std::string>(); },
        .write_clipboard = [](const std::string&) {},
        .notify = [](const Notification&) {},
    });
    detector::GameDetector detector(detector::DetectorDeps{
        .make_probe = [] { return std::unique_ptr<detector::ForegroundProbe>(); },
        .pacer = std::make_shared<detector::IntervalPacer>(std::chrono::milliseconds(10)),
        .emit = nullptr,
        .log = [](std::string_view) {},
    });
    detector::register_commands(registry, detector);
    NoIcons icons;
    register_icon_command(registry, icons);

    const std::set<std::string_view> listed(command::kAll.begin(), command::kAll.end());
    EXPECT_EQ(listed.size(), command::kAll.size()) << "a name is listed twice";
    const auto names = registry.names();
    const std::set<std::string_view> registered(names.begin(), names.end());
    for (std::string_view name : listed) EXPECT_TRUE(registered.contains(name)) << "not registered: " << name;
    for (std::string_view name : registered) EXPECT_TRUE(listed.contains(name)) << "not listed: " << name;
}

}  // namespace
}  // namespace zn

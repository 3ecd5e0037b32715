// zephyrnest-probe.exe: the host's Windows detector and icon code from the command line, for
// tests and reviewers. Each command prints one JSON line:
//   foreground [TITLE]  the GameInfo of the window in front, or null; with TITLE, first opens a
//                       window of its own with that title and brings it to the front
//   icon PATH           the base64 PNG get_app_icon answers for PATH, or null
//   icon-gdi PATH N     runs the icon pipeline N times: {"before": G, "after": G, ...} with the
//                       process's GDI (and USER) object counts from GetGuiResources
#include <windows.h>
#include <shellapi.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game_detector/game_detector.hpp"
#include "main/app_icon.hpp"
#include "main/text.hpp"
#include "main/win32_handle.hpp"
#include "win32/own_window.hpp"

namespace {

using namespace zn;

// Lets the detector run exactly one round: the watcher's first wait marks the round done.
class OneRound final : public detector::Pacer {
public:
    void wait_next_round() override {
        std::unique_lock lock(mutex_);
        done_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return woken_; });
    }
    void wake_all() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }
    bool round_done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool woken_ = false;
};

std::string foreground() {
    auto pacer = std::make_shared<OneRound>();
    detector::GameDetector detector(detector::DetectorDeps{
        .make_probe = detector::make_system_probe,
        .pacer = pacer,
        .now = detector::system_unix_seconds,
        .emit = nullptr,
        .log = [](std::string_view) {},
    });
    detector.start();
    // Reading the title of this process's own window asks this thread for it: keep answering.
    win32::pump_until([&] { return pacer->round_done(); });
    const auto game = detector.current();
    return game ? detector::to_json(*game) : "null";
}

std::string icon_command(const std::string& path) {
    auto source = icon::make_system_icon_source();
    const auto png = app_icon_base64(*source, path);
    return png ? boost::json::serialize(boost::json::value(boost::json::string(*png))) : "null";
}

std::string icon_gdi(const std::string& path, long rounds) {
    auto source = icon::make_system_icon_source();
    // One call first: what the shell sets up once for the process is no leak of the pipeline.
    app_icon_base64(*source, path);
    const HANDLE self = GetCurrentProcess();
    const DWORD gdi_before = GetGuiResources(self, GR_GDIOBJECTS);
    const DWORD user_before = GetGuiResources(self, GR_USEROBJECTS);
    long produced = 0;
    for (long i = 0; i < rounds; ++i)
        if (app_icon_base64(*source, path)) ++produced;
    boost::json::object out;
    out["before"] = gdi_before;
    out["after"] = GetGuiResources(self, GR_GDIOBJECTS);
    out["user_before"] = user_before;
    out["user_after"] = GetGuiResources(self, GR_USEROBJECTS);
    out["rounds"] = rounds;
    out["produced"] = produced;
    return boost::json::serialize(out);
}

int usage() {
    std::fputs("usage: zephyrnest-probe foreground [TITLE] | icon PATH | icon-gdi PATH N\n", stderr);
    return 2;
}

}  // namespace

int main() {
    // The arguments as UTF-16, converted: the narrow argv depends on the code page.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(text::utf16_to_utf8(win32::as_utf16(wide[i], wcslen(wide[i]))));
    LocalFree(wide);

    std::string line;
    if (args.size() >= 2 && args[1] == "foreground" && args.size() <= 3) {
        std::optional<win32::OwnWindow> own;
        if (args.size() == 3) {
            own.emplace(args[2]);
            own->bring_to_front();
        }
        line = foreground();
    } else if (args.size() == 3 && args[1] == "icon") {
        line = icon_command(args[2]);
    } else if (args.size() == 4 && args[1] == "icon-gdi") {
        char* end = nullptr;
        const long rounds = std::strtol(args[3].c_str(), &end, 10);
        if (*end != '\0' || rounds < 0) return usage();
        line = icon_gdi(args[2], rounds);
    } else {
        return usage();
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // The detector thread may still wait; the process ends here, as the host's does.
    std::_Exit(0);
}

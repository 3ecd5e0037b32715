#include "main/host.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game_detector/game_detector.hpp"
#include "main/app_dirs.hpp"
#include "main/app_icon.hpp"
#include "main/commands.hpp"
#include "main/deep_link.hpp"
#include "main/embedded.hpp"
#include "main/host_commands.hpp"
#include "main/log.hpp"
#include "main/process_memory.hpp"
#include "main/startup.hpp"
#include "main/startup_trace.hpp"
#include "main/ui.hpp"
#include "main/webview_window.hpp"
#include "main/worker_pool.hpp"
#include "tray/tray_icon.hpp"

namespace zn {
namespace {

constexpr std::chrono::seconds kDetectorInterval{2};

int fail(const std::string& error) {
    std::fprintf(stderr, "Error al iniciar Zephyrnest: %s\n", error.c_str());
    return 1;
}

bool has_flag(const std::vector<std::string>& args, std::string_view flag) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == flag) return true;
    return false;
}

}  // namespace

int run_host(int argc, char** argv) {
    memory::limit_heap_arenas();  // before any thread starts
    // Log lines go to standard output; without a reader they are dropped, never fatal.
    std::signal(SIGPIPE, SIG_IGN);

    // 1-2. Arguments and the deep link, stored before any page can ask for it.
    const std::vector<std::string> args(argv, argv + argc);
    for (const auto& line : boot_log_lines(args)) log_stdout(line);
    DeepLinkSlot deep_link;
    if (auto link = find_deep_link(args)) deep_link.store(*link);

    // The run time: workers for commands, a pool for blocking work.
    ThreadPool workers(2);
    ThreadPool blocking(4);

    auto ui_ready = ui::init(argc, argv);
    if (!ui_ready) return fail(ui_ready.error());
    startup_trace("toolkit ready");

    // 3. Detector state, not running yet. Its events reach the window through the UI door.
    std::atomic<WebViewWindow*> window_for_events{nullptr};
    detector::GameDetector detector(detector::DetectorDeps{
        .make_probe = detector::make_system_probe,
        .pacer = std::make_shared<detector::IntervalPacer>(kDetectorInterval),
        .now = detector::system_unix_seconds,
        .emit = [&window_for_events](const detector::GameInfo& info) {
            if (auto* window = window_for_events.load()) window->emit("foreground-changed", detector::to_json(info));
        },
        .log = log_stdout,
    });

    // 4. Facilities and commands.
    auto icon_file = write_icon_file(embedded::app_icon_png());
    if (!icon_file) return fail(icon_file.error());
    std::unique_ptr<WebViewWindow> window;
    tray::Actions tray_actions(nullptr, ui::quit, log_stdout);
    auto icon_source = icon::make_system_icon_source();

    CommandRegistry commands(workers, blocking);
    register_host_commands(commands, HostCommandDeps{
        .deep_link = deep_link,
        .request_exit = ui::quit,
        .hostname = system_hostname,
        .write_clipboard = [&window](const std::string& text) { if (window) window->write_clipboard(text); },
        .notify = [&window](const Notification& n) { if (window) window->notify(n); },
    });
    detector::register_commands(commands, detector);
    register_icon_command(commands, *icon_source);

    // 5. The main window with the bridge and the start page.
    WebViewConfig config;
    config.assets = &assets::embedded();
    config.assets_in_image = true;
    config.commands = &commands;
    config.blocking = &blocking;
    config.automation = has_flag(args, "--automation");
    if (const char* origin = std::getenv("ZEPHYRNEST_BACKEND_ORIGIN"); origin && *origin) config.backend_origin = origin;
    config.icon_png = embedded::app_icon_png();
    config.icon_file = icon_file.value();
    config.on_close_request = [&tray_actions] { tray_actions.on_close_request(); };
    auto created = WebViewWindow::create(config);
    if (!created) return fail(created.error());
    window = std::move(created.value());
    window_for_events = window.get();
    tray_actions.set_window(window.get());
    startup_trace("window created");

    // 6. Set-up: tray, then the detector. The tray talks to the session bus, which can take a
    // while, so it waits until the window is on screen.
    std::unique_ptr<tray::TrayIcon> tray_icon;
    window->when_shown([&] {
        log_stdout("🚀 Zephyrnest Desktop iniciado");
        auto created_tray = tray::TrayIcon::create(tray_actions, embedded::app_icon_png(), icon_file.value());
        if (!created_tray) {
            fail(created_tray.error());
            std::fflush(nullptr);
            std::_Exit(1);
        }
        tray_icon = std::move(created_tray.value());
        startup_trace("tray ready");
        detector.start();
        startup_trace("detector started");
    });

    // 7. The event loop, until "quit" or exit_app.
    ui::run();

    // The process ends here with status 0. The detector thread, the pools and the web processes
    // end with it; nothing is torn down one by one, so no worker can outlive what it uses.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace zn

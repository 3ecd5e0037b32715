// The main window: one top-level window holding the system web view, serving the pages from the
// asset table on the app origin, with the bridge injected into its top-level pages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "main/assets.hpp"
#include "main/commands.hpp"
#include "main/host_commands.hpp"
#include "main/result.hpp"
#include "tray/tray_actions.hpp"

namespace zn {

struct WebViewConfig {
    const assets::Table* assets = nullptr;
    // The table's bytes are read-only data of the executable's image: the pages of an asset are
    // dropped from memory once it has been decoded (the file cache keeps them).
    bool assets_in_image = false;
    const CommandRegistry* commands = nullptr;
    // Where decompression of large assets runs.
    Executor* blocking = nullptr;
    // Lets a WebDriver session (webkit2gtk-driver) drive the window.
    bool automation = false;
    // The pages' backend origin, when the environment overrides it.
    std::optional<std::string> backend_origin;
    std::span<const std::uint8_t> icon_png;
    // The same icon as a file, for the desktop's notification server.
    std::string icon_file;
    // The window-event hook: the user asked to close the window.
    std::function<void()> on_close_request;
};

class WebViewWindow : public tray::WindowControl {
public:
    // Creates the window (visible, focused, centred) and loads the start page. UI thread only.
    static Result<std::unique_ptr<WebViewWindow>> create(const WebViewConfig& config);

    // Delivers a host event to the pages. Any thread.
    virtual void emit(std::string event, std::string payload_json) = 0;
    // Runs `task` once on the UI thread as soon as the window is on screen (at once if it already
    // is), so that slower set-up work never delays the first frame. UI thread only.
    virtual void when_shown(std::function<void()> task) = 0;
    // Shell facilities granted to the pages. UI thread only.
    virtual void write_clipboard(const std::string& text) = 0;
    virtual void notify(const Notification& notification) = 0;
};

}  // namespace zn

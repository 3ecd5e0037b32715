// The parts of the Linux main window, one file each beside linux_webview_window.cpp: the asset
// scheme, the bridge, desktop notifications, the clipboard and WebDriver automation. Private to
// the Linux build; everything here runs on the UI thread unless it says otherwise.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "main/gobject_ptr.hpp"
#include "main/host_commands.hpp"
#include "main/webview_window.hpp"

namespace zn::webview_parts {

// linux_asset_scheme.cpp: serves the asset table on the app scheme of `context` (a secure,
// CORS-enabled scheme). `config` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const WebViewConfig& config);

// linux_bridge.cpp: the bridge's message handler in its private script world and the scripts
// injected at document start (the backend origin override, bridge_world.js, bridge.js).
// `config` must outlive the content manager.
void install_bridge(WebKitUserContentManager* content, const WebViewConfig& config);
// Delivers a host event to the pages of `view`. Any thread.
void emit_to_pages(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// linux_notifications.cpp: notifications through the desktop's notification server (D-Bus).
class DesktopNotifier {
public:
    // `icon_uri` is shown with notifications that bring no local picture of their own.
    explicit DesktopNotifier(std::string icon_uri) : icon_uri_(std::move(icon_uri)) {}
    void notify(const Notification& notification);

private:
    gobject_ptr<GDBusConnection> session_bus_;
    std::string icon_uri_;
};

// linux_clipboard.cpp: plain text onto the desktop's clipboard.
void write_clipboard_text(const std::string& text);

// linux_automation.cpp: lets a WebDriver session (webkit2gtk-driver) drive the window. `view`
// is read when a session asks for its web view.
void enable_automation(WebKitWebContext* context, WebKitWebView* const* view);

}  // namespace zn::webview_parts

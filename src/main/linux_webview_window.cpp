// The main window on Linux: a GTK 3 window holding a WebKitGTK 4.1 web view. The asset scheme,
// the bridge, notifications, the clipboard and automation are in their own files
// (linux_webview_parts.hpp).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include "main/app_dirs.hpp"
#include "main/identity.hpp"
#include "main/linux_webview_parts.hpp"
#include "main/process_memory.hpp"
#include "main/startup_trace.hpp"
#include "main/ui.hpp"

namespace zn {
namespace {

gobject_ptr<GdkPixbuf> pixbuf_from_png(std::span<const std::uint8_t> png) {
    gobject_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
    if (!ok) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return gobject_ptr<GdkPixbuf>(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

// True for the addresses a "_blank" link may hand to the system's default handler.
bool opens_outside(std::string_view uri) {
    for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"})
        if (uri.starts_with(prefix)) return true;
    return false;
}

class LinuxWebViewWindow final : public WebViewWindow {
public:
    explicit LinuxWebViewWindow(const WebViewConfig& config)
        : config_(config), notifier_(config.icon_file.empty() ? "" : "file://" + config.icon_file) {}
    ~LinuxWebViewWindow() override {
        if (window_) gtk_widget_destroy(window_);
    }

    Result<bool> build();

    void show_and_focus() override {
        gtk_widget_show(window_);
        gtk_window_present(GTK_WINDOW(window_));
    }
    void hide() override { gtk_widget_hide(window_); }
    bool is_visible() const override { return gtk_widget_get_visible(window_); }

    void when_shown(std::function<void()> task) override;
    void emit(std::string event, std::string payload_json) override;
    void write_clipboard(const std::string& text) override;
    void notify(const Notification& notification) override;

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);

    WebViewConfig config_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    gobject_ptr<WebKitWebContext> context_;
    webview_parts::DesktopNotifier notifier_;
    bool on_screen_ = false;
};

Result<bool> LinuxWebViewWindow::build() {
    // ffmpeg.wasm needs SharedArrayBuffer, which the web process enables only from its environment.
    g_setenv("JSC_useSharedArrayBuffer", "1", TRUE);

    // Local storage, cookies and caches live per user under the application identifier.
    const std::string data_dir = app_data_dir();
    const std::string cache_dir = app_cache_dir();
    gobject_ptr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    if (!context_) return Error{"no se pudo crear el contexto de la vista web"};

    webview_parts::register_asset_scheme(context_.get(), config_);
    if (config_.automation) webview_parts::enable_automation(context_.get(), &view_);

    gobject_ptr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    webview_parts::install_bridge(content.get(), config_);

    gobject_ptr<WebKitSettings> settings(webkit_settings_new());
    g_object_set(settings.get(), "enable-media-stream", TRUE, "enable-mediasource", TRUE,
                 "enable-webrtc", TRUE, "enable-encrypted-media", TRUE,
                 "media-playback-requires-user-gesture", FALSE, "enable-write-console-messages-to-stdout",
                 FALSE, nullptr);
    gobject_ptr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content.get(), "settings", settings.get(),
                                         "website-policies", policies.get(), "is-controlled-by-automation",
                                         config_.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, std::string(identity::kWindowTitle).c_str());
    gtk_window_set_role(window, std::string(identity::kWindowLabel).c_str());
    gtk_window_set_default_size(window, identity::kWindowWidth, identity::kWindowHeight);
    GdkGeometry hints{};
    hints.min_width = identity::kWindowMinWidth;
    hints.min_height = identity::kWindowMinHeight;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, TRUE);
    if (auto icon = pixbuf_from_png(config_.icon_png)) gtk_window_set_icon(window, icon.get());
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<LinuxWebViewWindow*>(self)->on_screen_ = true;
                         return FALSE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // A page load leaves freed request buffers behind in the heap: a second after each load,
    // when the page's own requests have settled, the free memory goes back to the system.
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         g_timeout_add_seconds_full(
                             G_PRIORITY_LOW, 1,
                             [](gpointer) -> gboolean {
                                 memory::release_free_heap();
                                 return G_SOURCE_REMOVE;
                             },
                             nullptr, nullptr);
                     }),
                     nullptr);

    if (startup_trace_enabled()) {
        g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                             startup_trace("window mapped");
                             return FALSE;
                         }),
                         nullptr);
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                             if (event == WEBKIT_LOAD_FINISHED) startup_trace("page loaded");
                         }),
                         nullptr);
    }
    webkit_web_view_load_uri(view_, std::string(identity::kStartUrl).c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(window);
    return true;
}

gboolean LinuxWebViewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                              WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    // A link with target "_blank" (or a window.open): web, mail and phone addresses go to the
    // system's default handler; the app never opens a second window.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && opens_outside(uri)) g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean LinuxWebViewWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Microphone and camera (calls, voice notes), device lists and notifications are granted.
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) ||
        WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        webkit_permission_request_allow(request);
        return TRUE;
    }
    return FALSE;
}

gboolean LinuxWebViewWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    // alert(): a native message box; the page's script goes on at once. confirm() keeps the web
    // view's own modal dialog, so the script waits for the answer.
    auto* self = static_cast<LinuxWebViewWindow*>(data);
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(self->window_), GTK_DIALOG_DESTROY_WITH_PARENT,
                                            GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                            webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), std::string(identity::kProductName).c_str());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
    return TRUE;
}

gboolean LinuxWebViewWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<LinuxWebViewWindow*>(data);
    if (self->config_.on_close_request) self->config_.on_close_request();
    return TRUE;  // the window is only hidden
}

void LinuxWebViewWindow::when_shown(std::function<void()> task) {
    // GTK marks the window mapped as soon as it asks for it; the frame is on screen only once the
    // display server's map notification comes back.
    if (on_screen_) {
        ui::dispatch(std::move(task));
        return;
    }
    // Runs after the first map (once that frame's own work is done: the task may be slow); a
    // window manager that never maps the window only delays it a while.
    struct Pending {
        std::function<void()> task;
        GtkWidget* window = nullptr;
        gulong handler = 0;
        guint timeout = 0;
        // Called once, from the map handler or the timeout: nothing can call it again.
        void fire() {
            g_signal_handler_disconnect(window, handler);
            if (timeout) g_source_remove(timeout);
            ui::dispatch(std::move(task));
            delete this;
        }
    };
    auto* pending = new Pending{std::move(task), window_};
    pending->handler = g_signal_connect(window_, "map-event",
                                        G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                                            static_cast<Pending*>(data)->fire();
                                            return FALSE;
                                        }),
                                        pending);
    pending->timeout = g_timeout_add_seconds(
        5,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            p->timeout = 0;  // this source ends by returning G_SOURCE_REMOVE
            p->fire();
            return G_SOURCE_REMOVE;
        },
        pending);
}

void LinuxWebViewWindow::emit(std::string event, std::string payload_json) {
    webview_parts::emit_to_pages(view_, event, payload_json);
}

void LinuxWebViewWindow::write_clipboard(const std::string& text) { webview_parts::write_clipboard_text(text); }

void LinuxWebViewWindow::notify(const Notification& notification) { notifier_.notify(notification); }

}  // namespace

Result<std::unique_ptr<WebViewWindow>> WebViewWindow::create(const WebViewConfig& config) {
    auto window = std::make_unique<LinuxWebViewWindow>(config);
    auto built = window->build();
    if (!built) return Error{built.error()};
    return std::unique_ptr<WebViewWindow>(std::move(window));
}

}  // namespace zn

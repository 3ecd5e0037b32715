// The main window on Linux: GTK 3 + WebKitGTK 4.1.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json.hpp>

#include "main/app_dirs.hpp"
#include "main/embedded.hpp"
#include "main/gobject_ptr.hpp"
#include "main/identity.hpp"
#include "main/mime.hpp"
#include "main/process_memory.hpp"
#include "main/startup_trace.hpp"
#include "main/ui.hpp"
#include "main/webview_window.hpp"

namespace zn {
namespace {

// The private script world of the bridge: only the host's own script runs there, so only it can
// reach the message handler.
constexpr const char* kBridgeWorld = "zephyrnest-bridge";
constexpr const char* kMessageHandler = "zephyrnest";
// Assets larger than this are decompressed off the UI thread.
constexpr std::size_t kInlineAssetLimit = 256 * 1024;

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

void finish_with_bytes(WebKitURISchemeRequest* request, std::vector<std::uint8_t> body,
                       std::string_view mime) {
    const gsize size = body.size();
    auto* heap = new std::vector<std::uint8_t>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), size,
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               heap);
    gobject_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    gobject_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

class LinuxWebViewWindow final : public WebViewWindow {
public:
    explicit LinuxWebViewWindow(const WebViewConfig& config)
        : config_(config), icon_uri_(config.icon_file.empty() ? "" : "file://" + config.icon_file) {}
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
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

    void add_user_scripts(WebKitUserContentManager* manager);

    WebViewConfig config_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    gobject_ptr<WebKitWebContext> context_;
    gobject_ptr<GDBusConnection> session_bus_;
    std::string icon_uri_;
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

    const std::string scheme(identity::kScheme);
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    gobject_ptr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kMessageHandler,
                                                                           kBridgeWorld);
    g_signal_connect(content.get(), (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(on_script_message), this);
    add_user_scripts(content.get());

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

void LinuxWebViewWindow::add_user_scripts(WebKitUserContentManager* manager) {
    const std::string origin_pattern = std::string(identity::kOrigin) + "/*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    auto add = [&](const std::string& source, WebKitUserContentInjectedFrames frames, const char* world) {
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                     world, allow, nullptr)
                  : webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                           allow, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    };
    // ZEPHYRNEST_BACKEND_ORIGIN overrides the pages' backend origin: every page and frame of the
    // app origin finds it, before its first script runs, as the string
    // window.__ZN_BACKEND_ORIGIN__ (absent when the variable is not set).
    if (config_.backend_origin) {
        const std::string value = boost::json::serialize(boost::json::value(boost::json::string(*config_.backend_origin)));
        add("Object.defineProperty(window, '__ZN_BACKEND_ORIGIN__', {value: " + value +
                ", writable: false, configurable: false, enumerable: false});",
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    }
    add(std::string(embedded::bridge_world_js()), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kBridgeWorld);
    add(std::string(embedded::bridge_js()), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
}

void LinuxWebViewWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<LinuxWebViewWindow*>(data);
    const assets::Table& table = *self->config_.assets;
    const auto key = assets::resolve(table, webkit_uri_scheme_request_get_path(request));
    if (!key) {
        finish_with_error(request, "no asset");
        return;
    }
    const assets::Entry* entry = table.find(*key);
    const std::string_view mime = mime_type_for(entry->key);
    const bool in_image = self->config_.assets_in_image;
    auto decompress = [entry, in_image] {
        auto body = assets::decompress(*entry);
        if (in_image) memory::release_image_pages(entry->data, entry->compressed_size);
        return body;
    };
    if (entry->size <= kInlineAssetLimit || !self->config_.blocking) {
        auto body = decompress();
        if (body)
            finish_with_bytes(request, std::move(body.value()), mime);
        else
            finish_with_error(request, body.error());
        return;
    }
    g_object_ref(request);
    self->config_.blocking->post([request, decompress, mime] {
        auto body = std::make_shared<Result<std::vector<std::uint8_t>>>(decompress());
        ui::dispatch([request, body, mime] {
            if (*body)
                finish_with_bytes(request, std::move(body->value()), mime);
            else
                finish_with_error(request, body->error());
            g_object_unref(request);
        });
    });
}

gboolean LinuxWebViewWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                               WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<LinuxWebViewWindow*>(data);
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
        return TRUE;
    }
    gchar_ptr message(jsc_value_to_string(value));
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    self->config_.commands->dispatch_message(message.get(), [reply, context](CommandResult result) {
        auto shared = std::make_shared<CommandResult>(std::move(result));
        ui::dispatch([reply, context, shared] {
            if (*shared) {
                gobject_ptr<JSCValue> answer(jsc_value_new_string(context, shared->value().c_str()));
                webkit_script_message_reply_return_value(reply, answer.get());
            } else {
                webkit_script_message_reply_return_error_message(reply, shared->error().c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    });
    return TRUE;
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

void LinuxWebViewWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<LinuxWebViewWindow*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(identity::kProductName).c_str());
    webkit_application_info_set_version(info, 1, 0, 4);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                         return static_cast<LinuxWebViewWindow*>(d)->view_;
                     }),
                     self);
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
    const std::string script = "window.__znEmit && window.__znEmit(" +
                               boost::json::serialize(boost::json::value(boost::json::string(event))) + ", " +
                               payload_json + ");";
    ui::dispatch([this, script] {
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    });
}

void LinuxWebViewWindow::write_clipboard(const std::string& text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
}

void LinuxWebViewWindow::notify(const Notification& notification) {
    if (!session_bus_) session_bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!session_bus_) return;  // no desktop session: nowhere to show it
    // Only local pictures can be shown by the notification server; anything else gets the app icon.
    const std::string icon = notification.icon.starts_with("file://") ? notification.icon : icon_uri_;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(std::string(identity::kAppId).c_str()));
    g_dbus_connection_call(session_bus_.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", std::string(identity::kProductName).c_str(), 0u,
                                         icon.c_str(), notification.title.c_str(), notification.body.c_str(),
                                         &actions, &hints, -1),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace

Result<std::unique_ptr<WebViewWindow>> WebViewWindow::create(const WebViewConfig& config) {
    auto window = std::make_unique<LinuxWebViewWindow>(config);
    auto built = window->build();
    if (!built) return Error{built.error()};
    return std::unique_ptr<WebViewWindow>(std::move(window));
}

}  // namespace zn

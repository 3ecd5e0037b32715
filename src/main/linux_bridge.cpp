// The bridge on Linux: bridge_world.js in a private script world talks to the host through a
// script message handler with replies; bridge.js gives the pages their global. Host events are
// delivered by evaluating the private world's dispatcher.
#include <boost/json.hpp>

#include <memory>

#include "main/embedded.hpp"
#include "main/identity.hpp"
#include "main/linux_webview_parts.hpp"
#include "main/ui.hpp"

namespace zn::webview_parts {
namespace {

// The private script world of the bridge: only the host's own script runs there, so only it can
// reach the message handler.
constexpr const char* kBridgeWorld = "zephyrnest-bridge";
constexpr const char* kMessageHandler = "zephyrnest";

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    const auto& config = *static_cast<const WebViewConfig*>(data);
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
        return TRUE;
    }
    gchar_ptr message(jsc_value_to_string(value));
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    config.commands->dispatch_message(message.get(), [reply, context](CommandResult result) {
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

void add_user_scripts(WebKitUserContentManager* manager, const WebViewConfig& config) {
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
    if (config.backend_origin) {
        const std::string value = boost::json::serialize(boost::json::value(boost::json::string(*config.backend_origin)));
        add("Object.defineProperty(window, '__ZN_BACKEND_ORIGIN__', {value: " + value +
                ", writable: false, configurable: false, enumerable: false});",
            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    }
    add(std::string(embedded::bridge_world_js()), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kBridgeWorld);
    add(std::string(embedded::bridge_js()), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, const WebViewConfig& config) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, kBridgeWorld);
    g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(on_script_message), const_cast<WebViewConfig*>(&config));
    add_user_scripts(content, config);
}

void emit_to_pages(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
    const std::string script = "window.__znEmit && window.__znEmit(" +
                               boost::json::serialize(boost::json::value(boost::json::string(event))) + ", " +
                               payload_json + ");";
    ui::dispatch([view, script] {
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace zn::webview_parts

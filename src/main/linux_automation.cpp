// WebDriver automation on Linux: a webkit2gtk-driver session drives the main window's web view.
#include "main/identity.hpp"
#include "main/linux_webview_parts.hpp"

namespace zn::webview_parts {
namespace {

// Reports the product name and version to the driver. When the session asks for a web view, it
// gets whatever pointer the slot holds at that moment.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(identity::kProductName).c_str());
    webkit_application_info_set_version(info, identity::kVersionMajor, identity::kVersionMinor,
                                        identity::kVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer slot) -> WebKitWebView* {
                         return *static_cast<WebKitWebView* const*>(slot);
                     }),
                     view);
}

}  // namespace

// Takes the address of the view pointer rather than the view, so it can be called before the view
// is created; the slot must stay valid as long as the context.
void enable_automation(WebKitWebContext* context, WebKitWebView* const* view) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started),
                     const_cast<WebKitWebView**>(view));
}

}  // namespace zn::webview_parts

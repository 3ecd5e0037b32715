// Desktop notifications on Linux: org.freedesktop.Notifications on the session bus.
#include "main/identity.hpp"
#include "main/linux_webview_parts.hpp"

namespace zn::webview_parts {

void DesktopNotifier::notify(const Notification& notification) {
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

}  // namespace zn::webview_parts

// The tray icon on Linux: an Ayatana AppIndicator (StatusNotifierItem). When no StatusNotifier
// host runs on the session bus the indicator falls back to an XEmbed icon; that fallback is ours,
// so that a left click toggles the window and the menu opens with the right button only.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "main/gobject_ptr.hpp"
#include "main/identity.hpp"
#include "tray/tray_icon.hpp"

namespace zn::tray {
namespace {

// --- An AppIndicator whose XEmbed fallback toggles the window on a left click. ---------------

struct ZnIndicator {
    // The AppIndicator must stay the first member, because the callbacks and finalize cast
    // AppIndicator* and GObject* pointers straight to ZnIndicator*.
    AppIndicator parent;
    // Borrowed, not owned: build points it at the Actions object that LinuxTrayIcon holds by
    // reference, so that object must outlive the indicator.
    Actions* actions;
    // Holds a reference of its own, released in finalize; the fallback draws from this pixbuf
    // rather than from the icon-theme path.
    GdkPixbuf* icon;
};
struct ZnIndicatorClass {
    AppIndicatorClass parent_class;
};

// Generates zn_indicator_get_type and zn_indicator_parent_class, and requires the class_init and
// init functions defined below.
G_DEFINE_TYPE(ZnIndicator, zn_indicator, APP_INDICATOR_TYPE)

// GtkStatusIcon is the XEmbed tray protocol's only GTK 3 API; it is deprecated, not gone.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkStatusIcon* zn_indicator_fallback(AppIndicator* indicator) {
    auto* self = reinterpret_cast<ZnIndicator*>(indicator);
    // The status icon's only reference is the one returned to the indicator, which hands it back
    // to unfallback.
    GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(self->icon);
    gtk_status_icon_set_name(icon, std::string(kTrayId).c_str());
    gtk_status_icon_set_title(icon, std::string(identity::kProductName).c_str());
    g_signal_connect(icon, "button-release-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer data) -> gboolean {
                         // Only button 1 acts, so the right button is left to the "popup-menu"
                         // signal; returning FALSE lets GTK's default handling go on.
                         if (event->button == 1 && event->type == GDK_BUTTON_RELEASE)
                             reinterpret_cast<ZnIndicator*>(data)->actions->on_left_click();
                         return FALSE;
                     }),
                     self);
    g_signal_connect(icon, "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon* status, guint button, guint time, gpointer data) {
                         // The menu is fetched at each popup, so it is the one build set with
                         // app_indicator_set_menu; before that it is null and nothing opens.
                         GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(data));
                         if (!menu) return;
                         gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, status, button, time);
                     }),
                     self);
    gtk_status_icon_set_visible(icon, TRUE);
    return icon;
}

void zn_indicator_unfallback(AppIndicator*, GtkStatusIcon* icon) {
    gtk_status_icon_set_visible(icon, FALSE);
    // Drops the reference created in zn_indicator_fallback, after hiding the icon.
    g_object_unref(icon);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void zn_indicator_finalize(GObject* object) {
    auto* self = reinterpret_cast<ZnIndicator*>(object);
    // The icon is still null if the indicator is finalized before build stores a pixbuf.
    if (self->icon) g_object_unref(self->icon);
    G_OBJECT_CLASS(zn_indicator_parent_class)->finalize(object);
}

void zn_indicator_class_init(ZnIndicatorClass* klass) {
    // These overrides live in ZnIndicator's class only, so plain AppIndicators keep the default
    // fallback.
    APP_INDICATOR_CLASS(klass)->fallback = zn_indicator_fallback;
    APP_INDICATOR_CLASS(klass)->unfallback = zn_indicator_unfallback;
    G_OBJECT_CLASS(klass)->finalize = zn_indicator_finalize;
}

void zn_indicator_init(ZnIndicator* self) {
    self->actions = nullptr;
    self->icon = nullptr;
}

// --- The tray icon ----------------------------------------------------------------------------

gobject_ptr<GdkPixbuf> load_png(std::span<const std::uint8_t> png) {
    gobject_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
    // The close call is on the left of && so it runs even when the write failed, and the loader
    // always finishes.
    ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    // The loader owns the pixbuf it returns, so a new reference is taken before the loader's
    // gobject_ptr lets it go.
    return gobject_ptr<GdkPixbuf>(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

class LinuxTrayIcon final : public TrayIcon {
public:
    explicit LinuxTrayIcon(Actions& actions) : actions_(actions) {}
    ~LinuxTrayIcon() override {
        // Passive status removes the indicator before indicator_ releases it.
        if (indicator_) app_indicator_set_status(APP_INDICATOR(indicator_.get()), APP_INDICATOR_STATUS_PASSIVE);
    }

    Result<bool> build(std::span<const std::uint8_t> icon_png, const std::string& icon_file) {
        auto pixbuf = load_png(icon_png);
        if (!pixbuf) return Error{"el icono de la aplicación no es válido"};
        // For example, "/tmp/zn/tray.png" gives the theme path "/tmp/zn" and, with the ".png" cut
        // off below, the icon name "tray".
        gchar_ptr dir(g_path_get_dirname(icon_file.c_str()));
        gchar_ptr base(g_path_get_basename(icon_file.c_str()));
        std::string name = base.get();
        if (name.ends_with(".png")) name.resize(name.size() - 4);

        auto* indicator = static_cast<ZnIndicator*>(g_object_new(
            zn_indicator_get_type(), "id", std::string(kTrayId).c_str(), "category", "ApplicationStatus",
            "icon-theme-path", dir.get(), "icon-name", name.c_str(), nullptr));
        if (!indicator) return Error{"no se pudo crear el icono de la bandeja"};
        // From here indicator_ owns the object, so an early return also releases it.
        indicator_.reset(indicator);
        indicator->actions = &actions_;
        // A second reference, because the local pixbuf drops its own when build returns.
        indicator->icon = GDK_PIXBUF(g_object_ref(pixbuf.get()));

        GtkWidget* menu = gtk_menu_new();
        for (const MenuItem& item : kMenu) {
            if (item.id.empty()) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
                continue;
            }
            GtkWidget* entry = gtk_menu_item_new_with_label(std::string(item.label).c_str());
            // The widget's name carries the item id (for example "quit"), so the one shared
            // callback can tell the items apart.
            gtk_widget_set_name(entry, std::string(item.id).c_str());
            g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* widget, gpointer data) {
                                 static_cast<Actions*>(data)->on_menu(gtk_widget_get_name(GTK_WIDGET(widget)));
                             }),
                             &actions_);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
        }
        // The items are created hidden, so without this the menu would open empty.
        gtk_widget_show_all(menu);
        app_indicator_set_menu(APP_INDICATOR(indicator), GTK_MENU(menu));
        app_indicator_set_status(APP_INDICATOR(indicator), APP_INDICATOR_STATUS_ACTIVE);
        return true;
    }

private:
    Actions& actions_;
    gobject_ptr<ZnIndicator> indicator_;
};

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(Actions& actions, std::span<const std::uint8_t> icon_png,
                                                   const std::string& icon_file) {
    auto icon = std::make_unique<LinuxTrayIcon>(actions);
    auto built = icon->build(icon_png, icon_file);
    // On failure the half-built icon is destroyed here, and its destructor sets any indicator that
    // was created to passive.
    if (!built) return Error{built.error()};
    return std::unique_ptr<TrayIcon>(std::move(icon));
}

}  // namespace zn::tray

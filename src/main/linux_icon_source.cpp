// The icon the Linux desktop shows for a file: the icon of the application's .desktop entry when
// one runs this executable, otherwise the icon of the file's content type, from the icon theme
// at the large-icon size (32 px).
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>

#include "main/gobject_ptr.hpp"
#include "main/icon_source.hpp"

namespace zn::icon {
namespace {

constexpr int kLargeIconSize = 32;

struct GListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

std::string real_path(const char* path) {
    char* resolved = realpath(path, nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    free(resolved);
    return out;
}

// True when the entry's Exec names this executable, by resolved path or by file name.
bool runs_executable(GAppInfo* app, const std::string& exe_real, const char* exe_base) {
    const char* exec = g_app_info_get_executable(app);
    if (!exec || !*exec) return false;
    if (g_path_is_absolute(exec)) return real_path(exec) == exe_real;
    gchar_ptr found(g_find_program_in_path(exec));
    if (found && real_path(found.get()) == exe_real) return true;
    return std::strcmp(exec, exe_base) == 0;
}

gobject_ptr<GIcon> desktop_entry_icon(const std::string& path) {
    const std::string exe_real = real_path(path.c_str());
    gchar_ptr base(g_path_get_basename(path.c_str()));
    std::unique_ptr<GList, GListFree> apps(g_app_info_get_all());
    for (GList* l = apps.get(); l; l = l->next) {
        auto* app = G_APP_INFO(l->data);
        if (!runs_executable(app, exe_real, base.get())) continue;
        if (GIcon* icon = g_app_info_get_icon(app)) return gobject_ptr<GIcon>(G_ICON(g_object_ref(icon)));
    }
    return nullptr;
}

// The icon theme the desktop uses (GTK's settings belong to the UI thread: read it there).
std::string desktop_theme_name() {
    gchar* theme = nullptr;
    if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-icon-theme-name", &theme, nullptr);
    std::string name = theme && *theme ? theme : "Adwaita";
    g_free(theme);
    return name;
}

std::optional<Pixels> render(GIcon* icon, const std::string& theme_name) {
    // A private theme per call: GTK's default theme belongs to the UI thread.
    gobject_ptr<GtkIconTheme> theme(gtk_icon_theme_new());
    gtk_icon_theme_set_custom_theme(theme.get(), theme_name.c_str());
    gobject_ptr<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon(
        theme.get(), icon, kLargeIconSize, static_cast<GtkIconLookupFlags>(GTK_ICON_LOOKUP_FORCE_SIZE)));
    if (!info) return std::nullopt;
    gobject_ptr<GdkPixbuf> loaded(gtk_icon_info_load_icon(info.get(), nullptr));
    if (!loaded) return std::nullopt;
    gobject_ptr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
    if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 || gdk_pixbuf_get_n_channels(rgba.get()) != 4)
        return std::nullopt;

    Pixels out;
    out.width = gdk_pixbuf_get_width(rgba.get());
    out.height = gdk_pixbuf_get_height(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(row * out.height);
    for (int y = 0; y < out.height; ++y) std::memcpy(out.rgba.data() + row * y, pixels + static_cast<std::size_t>(stride) * y, row);
    return out;
}

class LinuxIconSource final : public IconSource {
public:
    LinuxIconSource() : theme_name_(desktop_theme_name()) {}

    std::optional<Pixels> icon_for(const std::string& path) override {
        gobject_ptr<GFile> file(g_file_new_for_path(path.c_str()));
        gobject_ptr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                                      nullptr, nullptr));
        if (!info) return std::nullopt;  // the file does not exist or cannot be read
        if (auto app_icon = desktop_entry_icon(path)) {
            if (auto pixels = render(app_icon.get(), theme_name_)) return pixels;
        }
        GIcon* type_icon = g_file_info_get_icon(info.get());
        if (!type_icon) return std::nullopt;
        return render(type_icon, theme_name_);
    }

private:
    const std::string theme_name_;
};

}  // namespace

std::unique_ptr<IconSource> make_system_icon_source() { return std::make_unique<LinuxIconSource>(); }

}  // namespace zn::icon

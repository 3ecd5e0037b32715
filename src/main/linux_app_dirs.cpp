#include <glib.h>
#include <glib/gstdio.h>

#include "main/app_dirs.hpp"
#include "main/gobject_ptr.hpp"
#include "main/identity.hpp"

namespace zn {
namespace {

std::string dir_under(const gchar* base, const char* sub = nullptr) {
    gchar_ptr dir(g_build_filename(base, std::string(identity::kAppId).c_str(), sub, nullptr));
    g_mkdir_with_parents(dir.get(), 0700);
    return dir.get();
}

}  // namespace

std::string app_data_dir() { return dir_under(g_get_user_data_dir()); }

std::string app_cache_dir() { return dir_under(g_get_user_cache_dir()); }

Result<std::string> write_icon_file(std::span<const std::uint8_t> png) {
    const std::string dir = dir_under(g_get_user_cache_dir(), "icons");
    gchar_ptr path(g_build_filename(dir.c_str(), "zephyrnest-tray.png", nullptr));
    GError* error = nullptr;
    if (!g_file_set_contents(path.get(), reinterpret_cast<const gchar*>(png.data()),
                             static_cast<gssize>(png.size()), &error)) {
        std::string message = error ? error->message : "no se pudo guardar el icono";
        g_clear_error(&error);
        return Error{message};
    }
    return std::string(path.get());
}

}  // namespace zn

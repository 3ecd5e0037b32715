#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include "main/ui.hpp"

namespace zn::ui {

Result<bool> init(int& argc, char**& argv) {
    // The foreground watcher talks to the X server from its own thread on its own connection.
    XInitThreads();
    GError* error = nullptr;
    if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
        std::string message = error ? error->message : "no se puede abrir la pantalla";
        if (error) g_error_free(error);
        return Error{message};
    }
    return true;
}

void run() { gtk_main(); }

void quit() { gtk_main_quit(); }

void dispatch(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace zn::ui

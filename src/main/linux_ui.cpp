#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <string>

#include "main/ui.hpp"

namespace zn::ui {

Result<bool> init(int& argc, char**& argv) {
    // The foreground watcher talks to the X server from its own thread on its own connection.
    XInitThreads();
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = g_getenv("DISPLAY");
        return Error{std::string("no se puede abrir la pantalla (DISPLAY=") + (display ? display : "") + ")"};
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

// The clipboard on Linux: GTK's CLIPBOARD selection.
#include <gtk/gtk.h>

#include "main/linux_webview_parts.hpp"

namespace zn::webview_parts {

void write_clipboard_text(const std::string& text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
}

}  // namespace zn::webview_parts

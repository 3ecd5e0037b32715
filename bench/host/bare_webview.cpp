// The smallest WebKitGTK program that shows the same boot page: one window, one web view, the
// pages read from the interface folder on disk and served on a secure custom scheme as the host
// does (from file:// the page's modules would not even load). With ZEPHYRNEST_STARTUP_TRACE set it writes the same start-up milestones as
// the host ("window mapped", "page loaded"), then keeps running so that its memory can be
// measured.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "main/startup_trace.hpp"

static std::string g_root;

// app://<any host>/<path>: the file below the interface folder, nothing outside it.
static void serve_file(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    GFile* file = g_file_new_for_path((g_root + path).c_str());
    GFile* root = g_file_new_for_path(g_root.c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_has_prefix(file, root) ? g_file_read(file, nullptr, &error) : nullptr;
    if (stream) {
        gboolean uncertain = FALSE;
        gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
        gchar* mime = g_content_type_get_mime_type(type);
        webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), -1, mime);
        g_free(mime);
        g_free(type);
        g_object_unref(stream);
    } else {
        if (!error) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "outside the folder");
        webkit_uri_scheme_request_finish_error(request, error);
    }
    if (error) g_error_free(error);
    g_object_unref(root);
    g_object_unref(file);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zn_bench_bare_webview INTERFACE_FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "app", serve_file, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Zephyrnest");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         zn::startup_trace("window mapped");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_FINISHED) zn::startup_trace("page loaded");
                     }),
                     nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://bench.localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

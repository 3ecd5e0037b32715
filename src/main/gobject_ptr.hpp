// Owners for GLib objects, so no path leaks a reference.
#pragma once

#include <glib-object.h>

#include <memory>

namespace zn {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

// Holds one reference of a GObject.
template <class T>
using gobject_ptr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};

// Holds memory allocated by GLib (g_malloc, g_strdup).
using gchar_ptr = std::unique_ptr<gchar, GFree>;

}  // namespace zn

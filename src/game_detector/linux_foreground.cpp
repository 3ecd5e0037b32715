// The foreground probe on X11: the active window from EWMH (_NET_ACTIVE_WINDOW) or, without a
// window manager, the input focus; its process from _NET_WM_PID or the XRes extension; the
// executable from /proc/PID/exe; the title from _NET_WM_NAME or WM_NAME.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "game_detector/foreground.hpp"
#include "main/text.hpp"

namespace zn::detector {
namespace {

// X errors on the probe's connection (a window that vanished between two calls) are recorded
// here instead of ending the process; errors on any other connection go to the handler that was
// installed before ours (the toolkit's).
thread_local Display* tls_probe_display = nullptr;
thread_local bool tls_error = false;
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
    if (display == tls_probe_display) {
        tls_error = true;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

// Frees what XGetWindowProperty returned.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~Property() {
        if (data) XFree(data);
    }
};

void append_latin1(std::string& out, const unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

class X11Probe final : public ForegroundProbe {
public:
    explicit X11Probe(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        tls_probe_display = display_;
        install_error_handler();
        const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_PID",  "_NET_WM_NAME",
                               "UTF8_STRING",        "_NET_SUPPORTING_WM_CHECK", "WM_STATE"};
        Atom atoms[6];
        XInternAtoms(display_, const_cast<char**>(names), 6, False, atoms);
        net_active_window_ = atoms[0];
        net_wm_pid_ = atoms[1];
        net_wm_name_ = atoms[2];
        utf8_string_ = atoms[3];
        net_supporting_wm_check_ = atoms[4];
        wm_state_ = atoms[5];
        int event_base = 0, error_base = 0;
        has_xres_ = XResQueryExtension(display_, &event_base, &error_base);
    }
    ~X11Probe() override {
        XCloseDisplay(display_);
        tls_probe_display = nullptr;
    }

    bool read_foreground(std::string& exe_path) override {
        window_ = None;
        const Window window = foreground_window();
        if (window == None) return false;
        const unsigned long pid = window_pid(window);
        if (pid == 0) return false;

        char link[32];
        std::snprintf(link, sizeof link, "/proc/%lu/exe", pid);
        char target[4096];
        const ssize_t n = readlink(link, target, sizeof target);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return false;
        exe_path.assign(target, static_cast<std::size_t>(n));
        window_ = window;
        return true;
    }

    std::string read_title() override {
        if (window_ == None) return {};
        std::string title;
        if (read_text(window_, net_wm_name_, title)) return title;
        if (read_text(window_, XA_WM_NAME, title)) return title;
        return {};
    }

private:
    bool get_property(Window window, Atom property, Atom type, long max_longs, Property& out) {
        tls_error = false;
        const int rc = XGetWindowProperty(display_, window, property, 0, max_longs, False, type, &out.type,
                                          &out.format, &out.count, &bytes_after_, &out.data);
        return rc == Success && !tls_error && out.data && out.count > 0;
    }

    // A 32-bit property holding one WINDOW or CARDINAL.
    unsigned long get_id(Window window, Atom property, Atom type) {
        Property p;
        if (!get_property(window, property, type, 1, p) || p.type != type || p.format != 32) return 0;
        return *reinterpret_cast<unsigned long*>(p.data);
    }

    // A window manager is running when its check window still exists and names itself.
    bool window_manager_running() {
        const Window check = get_id(root_, net_supporting_wm_check_, XA_WINDOW);
        return check != None && get_id(check, net_supporting_wm_check_, XA_WINDOW) == check;
    }

    Window foreground_window() {
        if (window_manager_running()) return get_id(root_, net_active_window_, XA_WINDOW);
        return focused_top_level();
    }

    // Without a window manager: the focused window, walked up to its top-level client.
    Window focused_top_level() {
        Window focus = None;
        int revert = 0;
        tls_error = false;
        XGetInputFocus(display_, &focus, &revert);
        if (tls_error || focus == None || focus == PointerRoot || focus == root_) return None;
        Window current = focus;
        for (int depth = 0; depth < 64; ++depth) {
            if (has_wm_state(current)) return current;
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            tls_error = false;
            if (!XQueryTree(display_, current, &root, &parent, &children, &count) || tls_error) return None;
            if (children) XFree(children);
            if (parent == root_ || parent == None) return current;
            current = parent;
        }
        return None;
    }

    bool has_wm_state(Window window) {
        Property p;
        return get_property(window, wm_state_, wm_state_, 2, p);
    }

    unsigned long window_pid(Window window) {
        if (const unsigned long pid = get_id(window, net_wm_pid_, XA_CARDINAL)) return pid;
        if (!has_xres_) return 0;
        XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        tls_error = false;
        if (XResQueryClientIds(display_, 1, &spec, &count, &values) != Success || tls_error) return 0;
        unsigned long pid = 0;
        for (long i = 0; i < count; ++i) {
            if (values[i].spec.mask & XRES_CLIENT_ID_PID_MASK) {
                const pid_t p = XResGetClientPid(&values[i]);
                if (p > 0) pid = static_cast<unsigned long>(p);
            }
        }
        XResClientIdsDestroy(count, values);
        return pid;
    }

    // A text property of any type: UTF8_STRING as UTF-8, STRING as Latin-1, anything else
    // (COMPOUND_TEXT) through Xlib's converter.
    bool read_text(Window window, Atom property, std::string& out) {
        Property p;
        if (!get_property(window, property, AnyPropertyType, 4096, p) || p.format != 8) return false;
        out.clear();
        if (p.type == utf8_string_) {
            out.assign(reinterpret_cast<const char*>(p.data), p.count);
            text::sanitize_utf8(out);
            return true;
        }
        if (p.type != XA_STRING) {
            XTextProperty tp{p.data, p.type, p.format, p.count};
            char** list = nullptr;
            int n = 0;
            if (Xutf8TextPropertyToTextList(display_, &tp, &list, &n) >= Success && list) {
                for (int i = 0; i < n; ++i) out += list[i];
                XFreeStringList(list);
                text::sanitize_utf8(out);
                return true;
            }
        }
        append_latin1(out, p.data, p.count);
        return true;
    }

    Display* display_;
    Window root_;
    Window window_ = None;
    unsigned long bytes_after_ = 0;
    bool has_xres_ = false;
    Atom net_active_window_, net_wm_pid_, net_wm_name_, utf8_string_, net_supporting_wm_check_, wm_state_;
};

// Used when the display cannot be opened: every round is skipped.
class NoDisplayProbe final : public ForegroundProbe {
public:
    bool read_foreground(std::string&) override { return false; }
    std::string read_title() override { return {}; }
};

}  // namespace

std::unique_ptr<ForegroundProbe> make_system_probe() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::make_unique<NoDisplayProbe>();
    return std::make_unique<X11Probe>(display);
}

}  // namespace zn::detector

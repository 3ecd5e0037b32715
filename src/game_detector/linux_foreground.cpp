// The foreground probe on X11: the active window from EWMH (_NET_ACTIVE_WINDOW) or, without a
// window manager, the input focus; its process from _NET_WM_PID or the XRes extension; the
// executable from /proc/PID/exe; the title from _NET_WM_NAME or WM_NAME.
//
// A round runs every 2 seconds while the foreground usually stays the same, so the probe asks
// the server only about what changed: it keeps the window manager's check window, the active (or
// focused) window and its process id, and learns of changes from events selected on its private
// connection (PropertyNotify, DestroyNotify, ReparentNotify, FocusIn/FocusOut), which it drains
// without blocking at the start of each round. An unchanged round is one readlink() of
// /proc/PID/exe and allocates nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <mutex>

#include "game_detector/foreground.hpp"
#include "main/text.hpp"

namespace zn::detector {
namespace {

// X errors on the probe's connection (a window that vanished between two calls) are recorded
// here instead of ending the process; errors on any other connection go to the handler that was
// installed before ours (the toolkit's). Requests are partly asynchronous, so an error is told
// apart by the serial number of the request that caused it.
thread_local Display* tls_probe_display = nullptr;
thread_local bool tls_had_error = false;
thread_local unsigned long tls_error_serial = 0;
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
    if (display == tls_probe_display) {
        tls_had_error = true;
        tls_error_serial = event->serial;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

// Whether any request sent since construction failed. Valid once the replies of those requests
// have been read, which every synchronous call does.
class ErrorSpan {
public:
    explicit ErrorSpan(Display* display) : first_(NextRequest(display)) {}
    bool failed() const { return tls_had_error && tls_error_serial >= first_; }

private:
    unsigned long first_;
};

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

// What the probe selects on every window it keeps an eye on (the root window aside).
constexpr long kWatchMask = PropertyChangeMask | StructureNotifyMask | FocusChangeMask;

class X11Probe final : public ForegroundProbe {
public:
    explicit X11Probe(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        tls_probe_display = display_;
        tls_had_error = false;  // serials start again on a new connection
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
        // Selected before anything is read, so that no change after a read goes unnoticed.
        XSelectInput(display_, root_, PropertyChangeMask | FocusChangeMask);
    }
    ~X11Probe() override {
        XCloseDisplay(display_);
        tls_probe_display = nullptr;
    }

    bool read_foreground(std::string& exe_path) override {
        window_ = None;
        drain_events();
        const Window window = foreground_window();
        if (window == None) return false;
        const unsigned long pid = owner_pid(window);
        if (pid == 0) return false;

        // The executable is read every round: a process can exec() another program.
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
    // The windows the probe watches and why; one window can fill several slots.
    enum Slot { kCheckSlot, kOwnerSlot, kFocusSlot, kSlots };

    // --- Change tracking -------------------------------------------------------------------------

    void drain_events() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            on_event(event);
        }
    }

    void on_event(const XEvent& event) {
        switch (event.type) {
            case PropertyNotify: {
                const XPropertyEvent& e = event.xproperty;
                if (e.window == root_ && e.atom == net_active_window_) active_known_ = false;
                if (e.atom == net_supporting_wm_check_ && (e.window == root_ || e.window == watched_[kCheckSlot]))
                    wm_known_ = false;
                if (e.atom == net_wm_pid_ && e.window == owner_window_) owner_known_ = false;
                if (e.atom == wm_state_) focus_known_ = false;
                break;
            }
            case DestroyNotify:
            case ReparentNotify:
                // A window the probe watches went away or moved: whatever was learnt from it is
                // stale (its id may even be handed to another client's window later).
                forget(event.xany.window);
                break;
            case FocusIn:
            case FocusOut:
                focus_known_ = false;
                break;
            default:
                break;
        }
    }

    void forget(Window window) {
        if (window == watched_[kCheckSlot]) wm_known_ = false;
        if (window == owner_window_) owner_known_ = false;
        if (window == watched_[kFocusSlot]) focus_known_ = false;
    }

    // Points `slot` at `window`, selecting events on it and deselecting the window it leaves when
    // no other slot still needs that one. The root window keeps the selection made at the start.
    void watch(Slot slot, Window window) {
        if (window == root_ || window == PointerRoot) window = None;
        const Window old = watched_[slot];
        if (old == window) return;
        watched_[slot] = window;
        if (window != None && !watched_elsewhere(window, slot)) XSelectInput(display_, window, kWatchMask);
        if (old != None && !watched_elsewhere(old, kSlots)) XSelectInput(display_, old, NoEventMask);
    }

    bool watched_elsewhere(Window window, int except) const {
        for (int i = 0; i < kSlots; ++i)
            if (i != except && watched_[i] == window) return true;
        return false;
    }

    // --- Reading -------------------------------------------------------------------------------

    bool get_property(Window window, Atom property, Atom type, long max_longs, Property& out) {
        const ErrorSpan span(display_);
        unsigned long bytes_after = 0;
        const int rc = XGetWindowProperty(display_, window, property, 0, max_longs, False, type, &out.type,
                                          &out.format, &out.count, &bytes_after, &out.data);
        return rc == Success && !span.failed() && out.data && out.count > 0;
    }

    // A 32-bit property holding one WINDOW or CARDINAL.
    unsigned long get_id(Window window, Atom property, Atom type) {
        Property p;
        if (!get_property(window, property, type, 1, p) || p.type != type || p.format != 32) return 0;
        return *reinterpret_cast<unsigned long*>(p.data);
    }

    // A window manager is running when its check window still exists and names itself.
    bool window_manager_running() {
        if (!wm_known_) {
            wm_known_ = true;
            const Window check = get_id(root_, net_supporting_wm_check_, XA_WINDOW);
            watch(kCheckSlot, check);  // before reading it: its removal must come as an event
            wm_running_ = check != None && get_id(check, net_supporting_wm_check_, XA_WINDOW) == check;
            active_known_ = false;
            focus_known_ = false;
        }
        return wm_running_;
    }

    Window foreground_window() {
        if (window_manager_running()) {
            watch(kFocusSlot, None);
            if (!active_known_) {
                active_known_ = true;
                active_ = get_id(root_, net_active_window_, XA_WINDOW);
            }
            return active_;
        }
        if (!focus_known_) {
            focus_known_ = true;
            focused_ = focused_top_level();
        }
        return focused_;
    }

    // Without a window manager: the focused window, walked up to its top-level client. The focused
    // window is watched, so that focus leaving it (FocusOut), its removal or its reparenting marks
    // this answer stale.
    Window focused_top_level() {
        const Window focus = input_focus();
        watch(kFocusSlot, focus);
        // Asked again now that the window is watched: a change in between would otherwise be lost.
        if (input_focus() != focus) focus_known_ = false;
        if (focus == None || focus == PointerRoot || focus == root_) return None;
        Window current = focus;
        for (int depth = 0; depth < 64; ++depth) {
            if (has_wm_state(current)) return current;
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            const ErrorSpan span(display_);
            const Status ok = XQueryTree(display_, current, &root, &parent, &children, &count);
            if (children) XFree(children);
            if (!ok || span.failed()) return None;
            if (parent == root_ || parent == None) return current;
            current = parent;
        }
        return None;
    }

    Window input_focus() {
        Window focus = None;
        int revert = 0;
        const ErrorSpan span(display_);
        XGetInputFocus(display_, &focus, &revert);
        return span.failed() ? None : focus;
    }

    bool has_wm_state(Window window) {
        Property p;
        return get_property(window, wm_state_, wm_state_, 2, p);
    }

    // The process of `window`, read again only when the window differs from the last one or told
    // of a change. A failed read is retried next round.
    unsigned long owner_pid(Window window) {
        if (window != owner_window_ || !owner_known_) {
            watch(kOwnerSlot, window);  // before reading: a change after the read comes as an event
            owner_window_ = window;
            owner_pid_ = window_pid(window);
            owner_known_ = owner_pid_ != 0;
        }
        return owner_pid_;
    }

    unsigned long window_pid(Window window) {
        if (const unsigned long pid = get_id(window, net_wm_pid_, XA_CARDINAL)) return pid;
        if (!has_xres_) return 0;
        XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        const ErrorSpan span(display_);
        if (XResQueryClientIds(display_, 1, &spec, &count, &values) != Success || span.failed()) return 0;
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
    Window window_ = None;  // found by the last successful read_foreground()
    bool has_xres_ = false;
    Atom net_active_window_, net_wm_pid_, net_wm_name_, utf8_string_, net_supporting_wm_check_, wm_state_;

    std::array<Window, kSlots> watched_{};
    bool wm_known_ = false;  // wm_running_ is up to date
    bool wm_running_ = false;
    bool active_known_ = false;  // active_ is up to date
    Window active_ = None;
    bool focus_known_ = false;  // focused_ is up to date
    Window focused_ = None;
    bool owner_known_ = false;  // owner_pid_ is the process of owner_window_
    Window owner_window_ = None;
    unsigned long owner_pid_ = 0;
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

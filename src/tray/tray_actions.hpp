// The tray's behaviour, the same on every operating system: the menu model, what each item and
// click does, and the handling of the main window's close request. The icon itself is drawn by
// one implementation per operating system (tray/tray_icon.hpp).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "main/log.hpp"

namespace zn::tray {

inline constexpr std::string_view kTrayId = "main-tray";
inline constexpr std::string_view kClosedLogLine = "[Tray] Ventana oculta, Zephyrnest sigue en el tray";

struct MenuItem {
    std::string_view id;  // empty for a separator
    std::string_view label;
};

inline constexpr std::array<MenuItem, 4> kMenu{{
    {"show", "Mostrar Zephyrnest"},
    {"hide", "Ocultar ventana"},
    {"", ""},
    {"quit", "Salir completamente"},
}};

// What the tray needs of the main window. Failures of these operations are swallowed.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void show_and_focus() = 0;
    virtual void hide() = 0;
    // True while the window is shown (a minimised window counts as shown).
    virtual bool is_visible() const = 0;
};

// The handlers the tray and the window-event hook call on the UI thread. `window` may be empty
// (then "show", "hide" and clicks do nothing).
class Actions {
public:
    Actions(WindowControl* window, std::function<void()> quit, LogSink log)
        : window_(window), quit_(std::move(quit)), log_(std::move(log)) {}

    void set_window(WindowControl* window) { window_ = window; }

    // A menu item was picked; unknown identifiers are ignored.
    void on_menu(std::string_view id);
    // The left button was released over the icon: hide a visible window, otherwise show it.
    void on_left_click();
    // The user asked to close the main window: it is hidden instead.
    void on_close_request();

private:
    WindowControl* window_;
    std::function<void()> quit_;
    LogSink log_;
};

}  // namespace zn::tray

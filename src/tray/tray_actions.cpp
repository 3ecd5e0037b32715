/*
 * Routes tray menu identifiers and clicks to the window and the quit callback: "quit" works
 * without a window, but showing, hiding and toggling need one.
 */
#include "tray/tray_actions.hpp"

namespace zn::tray {

void Actions::on_menu(std::string_view id) {
    if (id == "quit") {
        quit_();
        return;
    }
    if (!window_) return;
    if (id == "show")
        window_->show_and_focus();
    else if (id == "hide")
        window_->hide();
}

void Actions::on_left_click() {
    if (!window_) return;
    if (window_->is_visible())
        window_->hide();
    else
        window_->show_and_focus();
}

void Actions::on_close_request() {
    if (window_) window_->hide();
    log_(kClosedLogLine);
}

}  // namespace zn::tray

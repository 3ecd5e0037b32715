// The icon in the notification area with the tray menu (one implementation per operating system:
// <os>_tray_icon.cpp). Its menu items and clicks go to tray::Actions.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "main/result.hpp"
#include "tray/tray_actions.hpp"

namespace zn::tray {

// The icon in the notification area, removed when destroyed.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Creates the icon with the menu of kMenu. `icon_png` is the application's icon and
    // `icon_file` the same image as a PNG file (for the desktop's indicator service).
    static Result<std::unique_ptr<TrayIcon>> create(Actions& actions, std::span<const std::uint8_t> icon_png,
                                                    const std::string& icon_file);
};

}  // namespace zn::tray

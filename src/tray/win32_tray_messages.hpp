// What the Windows tray icon's hidden window answers to: the notification area's callback
// message for the icon, and one command per menu item. Private to the Windows build.
#pragma once

#include <windows.h>

namespace zn::tray::win32_tray {

inline constexpr wchar_t kWindowClass[] = L"ZephyrnestTray";
inline constexpr UINT kIconId = 1;
// The notification area reports mouse events on the icon with this message; LOWORD(lParam) is
// the event (WM_LBUTTONUP, WM_CONTEXTMENU, ...).
inline constexpr UINT kCallbackMessage = WM_APP + 2;
// WM_COMMAND identifier of kMenu[i] is kFirstCommand + i.
inline constexpr UINT kFirstCommand = 100;

}  // namespace zn::tray::win32_tray

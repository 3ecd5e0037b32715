// A visible top-level window of the calling thread, for the Windows tests and the probe program,
// and the message pump that keeps answering for it (another thread reading its title sends it
// WM_GETTEXT).
#pragma once

#include <windows.h>

#include <string>

#include "main/text.hpp"
#include "main/win32_handle.hpp"

namespace zn::win32 {

inline void pump_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Answers this thread's messages until `done()` holds.
template <class Done>
void pump_until(Done done) {
    while (!done()) {
        pump_messages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

class OwnWindow {
public:
    explicit OwnWindow(const std::string& title) {
        WNDCLASSW type{};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"ZephyrnestOwnWindow";
        RegisterClassW(&type);
        const std::u16string wide = text::utf8_to_utf16(title);
        window_.reset(CreateWindowExW(0, type.lpszClassName, as_wide(wide), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                      400, 200, nullptr, nullptr, type.hInstance, nullptr));
        pump_messages();
    }
    HWND get() const { return window_.get(); }

    // Brings the window to the front; true once the system reports it there (it may hand the
    // focus over a little later).
    bool bring_to_front() const {
        for (int attempt = 0; attempt < 100; ++attempt) {
            SetForegroundWindow(window_.get());
            pump_messages();
            if (GetForegroundWindow() == window_.get()) return true;
            Sleep(20);
        }
        return false;
    }

private:
    unique_window window_;
};

}  // namespace zn::win32

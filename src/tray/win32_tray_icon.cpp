// The tray icon on Windows: a notification-area icon (Shell_NotifyIconW, version 4) owned by a
// hidden window. A left click, acted on when the button is released, toggles the window; the
// menu opens with the right button only. The icon is added again when the taskbar restarts.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "main/win32_handle.hpp"
#include "tray/tray_icon.hpp"
#include "tray/win32_tray_messages.hpp"

namespace zn::tray {
namespace {

using namespace win32_tray;

// The hidden window's GWLP_USERDATA points at this object, and window_proc uses it to route tray
// callbacks, menu commands and taskbar restarts.
class Win32TrayIcon final : public TrayIcon {
public:
    explicit Win32TrayIcon(Actions& actions) : actions_(actions) {}
    ~Win32TrayIcon() override {
        // Clearing the pointer first sends any message that arrives while the members are torn
        // down to DefWindowProcW instead of to this object.
        if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        if (added_) {
            NOTIFYICONDATAW data = icon_data();
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
    }

    Result<bool> build(std::span<const std::uint8_t> icon_png) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW type{};
        type.lpfnWndProc = window_proc;
        type.hInstance = instance;
        type.lpszClassName = kWindowClass;
        // An existing class is accepted, so a second icon in the same process can still be built.
        if (!RegisterClassW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return Error{"no se pudo crear el icono de la bandeja"};
        // A hidden top-level window (not message-only): only those hear that the taskbar restarted.
        window_.reset(CreateWindowExW(0, kWindowClass, L"Zephyrnest", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                      instance, nullptr));
        if (!window_) return Error{"no se pudo crear el icono de la bandeja"};
        // Messages sent while the window is being created see no pointer yet and go to
        // DefWindowProcW.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // RegisterWindowMessageW returns 0 on failure, which window_proc guards against.
        taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");

        icon_.reset(CreateIconFromResourceEx(const_cast<PBYTE>(icon_png.data()), static_cast<DWORD>(icon_png.size()),
                                             TRUE, 0x00030000, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        if (!icon_) return Error{"el icono de la aplicación no es válido"};

        menu_.reset(CreatePopupMenu());
        if (!menu_) return Error{"no se pudo crear el menú de la bandeja"};
        // The command id is based on the kMenu index, separators included: "quit" at index 3 gets
        // 103.
        for (UINT i = 0; i < kMenu.size(); ++i) {
            const MenuItem& item = kMenu[i];
            if (item.id.empty()) {
                AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // The first call only measures the UTF-16 length; since the size is passed explicitly,
            // no terminator is counted or written.
            const int units = MultiByteToWideChar(CP_UTF8, 0, item.label.data(), static_cast<int>(item.label.size()),
                                                  nullptr, 0);
            std::wstring label(static_cast<std::size_t>(units), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, item.label.data(), static_cast<int>(item.label.size()), label.data(), units);
            AppendMenuW(menu_.get(), MF_STRING, kFirstCommand + i, label.c_str());
        }
        // The icon is added last, so no callback can arrive before the menu exists.
        if (!add()) return Error{"no se pudo crear el icono de la bandeja"};
        return true;
    }

private:
    NOTIFYICONDATAW icon_data() const {
        NOTIFYICONDATAW data{};
        // cbSize, hWnd and uID identify the icon in every Shell_NotifyIconW call, including
        // NIM_DELETE.
        data.cbSize = sizeof data;
        data.hWnd = window_.get();
        data.uID = kIconId;
        return data;
    }

    bool add() {
        NOTIFYICONDATAW data = icon_data();
        data.uFlags = NIF_MESSAGE | NIF_ICON;  // no tooltip
        data.uCallbackMessage = kCallbackMessage;
        data.hIcon = icon_.get();
        // added_ is recorded so the destructor deletes only an icon that was added; re-adds after
        // a taskbar restart update it too.
        added_ = Shell_NotifyIconW(NIM_ADD, &data);
        if (!added_) return false;
        data.uVersion = NOTIFYICON_VERSION_4;
        // Version 4 makes LOWORD(lparam) the event and reports the context-menu request as
        // WM_CONTEXTMENU; the result is ignored.
        Shell_NotifyIconW(NIM_SETVERSION, &data);
        return true;
    }

    void show_menu() {
        POINT at{};
        GetCursorPos(&at);
        // The menu closes when the user clicks elsewhere only if its owner is in front.
        SetForegroundWindow(window_.get());
        // Without TPM_RETURNCMD the chosen item comes back to window_ as a WM_COMMAND message.
        TrackPopupMenuEx(menu_.get(), TPM_RIGHTBUTTON, at.x, at.y, window_.get(), nullptr);
        // Posting a message once the menu returns lets the owner window process it, which keeps
        // the next opening of the menu from closing at once.
        PostMessageW(window_.get(), WM_NULL, 0, 0);
    }

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, wparam, lparam);
        if (message == kCallbackMessage) {
            switch (LOWORD(lparam)) {
                case WM_LBUTTONUP:
                    self->actions_.on_left_click();
                    break;
                case WM_CONTEXTMENU:
                    self->show_menu();
                    break;
                default:
                    break;  // other buttons, double clicks and movement do nothing
            }
            return 0;
        }
        // HIWORD 0 marks a menu as the source; 1 would mean an accelerator.
        if (message == WM_COMMAND && HIWORD(wparam) == 0) {
            // The subtraction is unsigned, so ids below kFirstCommand wrap to huge values that the
            // check rejects: id 0 gives 4294967196.
            const UINT index = LOWORD(wparam) - kFirstCommand;
            if (index < kMenu.size()) self->actions_.on_menu(kMenu[index].id);
            return 0;
        }
        // A failed registration leaves 0, which equals WM_NULL; without the != 0 test, the WM_NULL
        // posted by show_menu would re-add the icon.
        if (message == self->taskbar_created_ && message != 0) {
            self->add();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    Actions& actions_;
    win32::unique_window window_;
    win32::unique_icon icon_;
    win32::unique_menu menu_;
    UINT taskbar_created_ = 0;
    bool added_ = false;
};

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(Actions& actions, std::span<const std::uint8_t> icon_png,
                                                   const std::string&) {
    auto icon = std::make_unique<Win32TrayIcon>(actions);
    // The icon is built before it is returned, so callers never receive one that was not added to
    // the notification area.
    auto built = icon->build(icon_png);
    if (!built) return Error{built.error()};
    return std::unique_ptr<TrayIcon>(std::move(icon));
}

}  // namespace zn::tray

// The UI thread on Windows: a message loop, and a message-only window through which other
// threads post tasks to it.
#include <windows.h>

#include <memory>

#include "main/ui.hpp"

namespace zn::ui {
namespace {

// A private message number in the application range, handled only by dispatcher_proc.
constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kDispatcherClass[] = L"ZephyrnestDispatcher";
// Set by init. Until then, dispatch discards every task.
HWND g_dispatcher = nullptr;

LRESULT CALLBACK dispatcher_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTask) {
        // Takes ownership of the function that dispatch allocated, deleting it after the call even
        // if the task throws.
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Result<bool> init(int&, char**&) {
    WNDCLASSW type{};
    type.lpfnWndProc = dispatcher_proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kDispatcherClass;
    // A repeated init finds the class already registered and goes on.
    if (!RegisterClassW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Error{"no se pudo registrar la clase de ventana"};
    // HWND_MESSAGE makes a message-only window: it is never shown and only receives posted
    // messages.
    g_dispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    if (!g_dispatcher) return Error{"no se pudo crear la ventana de mensajes"};
    return true;
}

void run() {
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// WM_QUIT goes to the calling thread's queue, which is why only the UI thread may call this.
void quit() { PostQuitMessage(0); }

void dispatch(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    // When there is no dispatcher window or posting fails, the task is deleted without ever
    // running.
    if (!g_dispatcher || !PostMessageW(g_dispatcher, kRunTask, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

}  // namespace zn::ui

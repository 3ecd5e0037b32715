// Owners for Win32 handles and COM, so that no path leaks one. Private to the Windows build.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace zn::win32 {

template <class Handle, auto Close>
struct HandleCloser {
    void operator()(Handle handle) const {
        if (handle) Close(handle);
    }
};

// unique_handle<HICON, DestroyIcon> destroys the icon when it goes out of scope.
template <class Handle, auto Close>
using unique_handle = std::unique_ptr<std::remove_pointer_t<Handle>, HandleCloser<Handle, Close>>;

using unique_kernel_handle = unique_handle<HANDLE, CloseHandle>;
using unique_icon = unique_handle<HICON, DestroyIcon>;
using unique_bitmap = unique_handle<HBITMAP, DeleteObject>;
using unique_memory_dc = unique_handle<HDC, DeleteDC>;
using unique_menu = unique_handle<HMENU, DestroyMenu>;
using unique_window = unique_handle<HWND, DestroyWindow>;

inline void release_screen_dc(HDC dc) { ReleaseDC(nullptr, dc); }
// The screen's device context (GetDC of no window).
using unique_screen_dc = unique_handle<HDC, release_screen_dc>;

// COM on the calling thread for the scope's lifetime, unless the thread already has it (then it
// is left as it is).
class ComScope {
public:
    explicit ComScope(DWORD model) : owned_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    ~ComScope() {
        if (owned_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool owned_;
};

// Releases a COM interface pointer.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }

private:
    T* p_ = nullptr;
};

// Text of the Windows API as UTF-16 code units.
inline std::u16string_view as_utf16(const wchar_t* text, std::size_t size) {
    return {reinterpret_cast<const char16_t*>(text), size};
}
inline const wchar_t* as_wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace zn::win32

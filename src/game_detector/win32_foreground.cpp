// The foreground probe on Windows: the foreground window (GetForegroundWindow), its process
// (GetWindowThreadProcessId, OpenProcess with PROCESS_QUERY_LIMITED_INFORMATION), the process's
// image path (QueryFullProcessImageNameW into 1,024 units) and the window's title
// (GetWindowTextW into 512 units). The process handle is closed on every path.
#include <windows.h>

#include <string_view>

#include "game_detector/foreground.hpp"
#include "main/text.hpp"
#include "main/win32_handle.hpp"

namespace zn::detector {
namespace {

constexpr DWORD kPathUnits = 1024;
constexpr int kTitleUnits = 512;

class Win32Probe final : public ForegroundProbe {
public:
    bool read_foreground(std::string& exe_path) override {
        window_ = nullptr;
        HWND window = GetForegroundWindow();
        if (!window) return false;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == 0) return false;
        DWORD units = kPathUnits;
        BOOL found = FALSE;
        {
            win32::unique_kernel_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            if (!process) return false;  // for example a protected system process
            found = QueryFullProcessImageNameW(process.get(), 0, path_, &units);
        }  // closed whether or not the query succeeded
        if (!found || units >= kPathUnits) return false;
        text::utf16_to_utf8(win32::as_utf16(path_, units), exe_path);
        window_ = window;
        return true;
    }

    std::string read_title() override {
        if (!window_) return {};
        const int units = GetWindowTextW(window_, title_, kTitleUnits);
        if (units < 1) return {};
        return text::utf16_to_utf8(win32::as_utf16(title_, static_cast<std::size_t>(units)));
    }

private:
    HWND window_ = nullptr;  // found by the last successful read_foreground()
    wchar_t path_[kPathUnits];
    wchar_t title_[kTitleUnits];
};

}  // namespace

std::unique_ptr<ForegroundProbe> make_system_probe() { return std::make_unique<Win32Probe>(); }

}  // namespace zn::detector

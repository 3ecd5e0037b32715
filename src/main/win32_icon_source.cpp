// The icon the Windows shell shows for a file: SHGetFileInfoW(SHGFI_ICON) gives the large icon,
// whose colour bitmap is copied top-down as 32-bit BGRA through a memory device context. Every
// icon, bitmap and device context is released on every path.
#include <windows.h>
#include <shellapi.h>

#include "main/icon_pixels.hpp"
#include "main/icon_source.hpp"
#include "main/text.hpp"
#include "main/win32_handle.hpp"

namespace zn::icon {
namespace {

std::optional<Pixels> colour_pixels(HBITMAP colour) {
    BITMAP bitmap{};
    if (!colour || GetObjectW(colour, sizeof bitmap, &bitmap) == 0) return std::nullopt;
    if (bitmap.bmWidth < 1 || bitmap.bmHeight < 1) return std::nullopt;

    Pixels out;
    out.width = bitmap.bmWidth;
    out.height = bitmap.bmHeight;
    out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = out.width;
    info.bmiHeader.biHeight = -out.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    int rows = 0;
    {
        win32::unique_screen_dc screen(GetDC(nullptr));
        if (!screen) return std::nullopt;
        win32::unique_memory_dc memory(CreateCompatibleDC(screen.get()));
        if (!memory) return std::nullopt;
        rows = GetDIBits(memory.get(), colour, 0, static_cast<UINT>(out.height), out.rgba.data(), &info,
                         DIB_RGB_COLORS);
    }  // both device contexts released here
    if (rows <= 0) return std::nullopt;
    bgra_to_rgba(out.rgba);
    return out;
}

class Win32IconSource final : public IconSource {
public:
    std::optional<Pixels> icon_for(const std::string& path) override {
        const std::u16string wide = text::utf8_to_utf16(path);
        // The shell wants COM on the calling thread (a thread of the blocking pool).
        win32::ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        SHFILEINFOW file_info{};
        if (!SHGetFileInfoW(win32::as_wide(wide), FILE_ATTRIBUTE_NORMAL, &file_info, sizeof file_info, SHGFI_ICON))
            return std::nullopt;
        win32::unique_icon icon(file_info.hIcon);
        if (!icon) return std::nullopt;
        ICONINFO icon_info{};
        if (!GetIconInfo(icon.get(), &icon_info)) return std::nullopt;
        win32::unique_bitmap colour(icon_info.hbmColor);
        win32::unique_bitmap mask(icon_info.hbmMask);
        return colour_pixels(colour.get());
    }
};

}  // namespace

std::unique_ptr<IconSource> make_system_icon_source() { return std::make_unique<Win32IconSource>(); }

}  // namespace zn::icon

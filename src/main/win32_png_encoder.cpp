// PNG encoding on Windows with the Windows Imaging Component's PNG encoder, into a memory stream.
#include <windows.h>
#include <wincodec.h>

#include <utility>

#include "main/icon_pixels.hpp"
#include "main/win32_handle.hpp"

namespace zn::icon {

std::optional<std::vector<std::uint8_t>> encode_png(int width, int height, std::span<const std::uint8_t> rgba) {
    // Example 16x16: stride 64, size 1024 bytes. Extra input past size is ignored.
    if (width < 1 || height < 1) return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    // The byte count is cast to UINT for WritePixels, so it is capped at 0x7fffffff.
    if (rgba.size() < size || size > 0x7fffffff) return std::nullopt;

    // Initialises COM for this call, or leaves the thread's existing COM state as it is.
    win32::ComScope com(COINIT_MULTITHREADED);
    win32::ComPtr<IWICImagingFactory> factory;
    win32::ComPtr<IStream> stream;
    win32::ComPtr<IWICBitmapEncoder> encoder;
    win32::ComPtr<IWICBitmapFrameEncode> frame;
    win32::ComPtr<IPropertyBag2> options;
    // Every PNG encoder takes 32-bit BGRA (wine's takes no RGBA); the file is 8-bit RGBA either way.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // A private copy, because the channels may be swapped in place while rgba stays const.
    std::vector<std::uint8_t> pixels(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(size));
    // The && chain stops at the first failure. Each ComPtr then releases whatever was already
    // created.
    bool ready =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out()))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) &&
        SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(frame.out(), options.out())) && SUCCEEDED(frame->Initialize(options.get())) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
        SUCCEEDED(frame->SetPixelFormat(&format));
    // SetPixelFormat writes back the format the encoder will accept. For BGRA, bytes 0 and 2 of
    // each pixel are swapped; an RGBA answer takes the bytes as they are.
    if (ready && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    else if (!IsEqualGUID(format, GUID_WICPixelFormat32bppRGBA))
        ready = false;  // an encoder that takes neither
    // The whole image is written in one call of height rows, each stride bytes long. Both the
    // frame and the encoder must commit before the stream holds the finished file.
    const bool written = ready &&
                         SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(stride),
                                                      static_cast<UINT>(size), pixels.data())) &&
                         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    if (!written) return std::nullopt;

    STATSTG stat{};
    // Stat reports the encoded size. Writing leaves the stream position at the end, so it must
    // seek back to the start before reading.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0x7fffffff) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ULONG read = 0;
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read)) || read != out.size())
        return std::nullopt;
    return out;
}

}  // namespace zn::icon

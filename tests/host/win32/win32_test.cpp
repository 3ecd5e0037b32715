// The Win32 implementations under wine (or Windows): the foreground probe with the detector, the
// shell icon source with the whole get_app_icon pipeline, and the tray icon's window.
#include <windows.h>
#include <shellapi.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>

#include "game_detector/game_detector.hpp"
#include "main/app_icon.hpp"
#include "main/base64.hpp"
#include "main/icon_pixels.hpp"
#include "main/text.hpp"
#include "main/ui.hpp"
#include "main/win32_handle.hpp"
#include "tray/tray_icon.hpp"
#include "tray/win32_tray_messages.hpp"
#include "win32/own_window.hpp"

namespace zn {
namespace {

// Gives the full path of the running executable as UTF-8; the unit count returned by
// GetModuleFileNameW bounds the view that is converted.
std::string own_exe_path() {
    wchar_t path[1024];
    const DWORD units = GetModuleFileNameW(nullptr, path, 1024);
    return text::utf16_to_utf8(win32::as_utf16(path, units));
}

// Rounds run one at a time on the test's command, as in the detector's unit tests.
class StepPacer final : public detector::Pacer {
public:
    // The watcher thread calls this after each round. It counts the wait and notifies await_waits,
    // then blocks until step() has granted a round or wake_all() has been called. A granted step
    // is used up once, and woken_ is cleared so a later wait blocks again.
    void wait_next_round() override {
        std::unique_lock lock(mutex_);
        ++waits_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return steps_ > 0 || woken_; });
        if (steps_ > 0) --steps_;
        woken_ = false;
    }
    // Releases a blocked wait_next_round without granting a step.
    void wake_all() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        cv_.notify_all();
    }
    // Waits for the watcher's n-th wait, answering this thread's window messages meanwhile:
    // reading the title of a window of this thread sends it WM_GETTEXT.
    void await_waits(int n) {
        // Polls the count under the lock between message pumps instead of blocking on cv_. The
        // watcher's probe may be waiting on a WM_GETTEXT that only this thread can answer, so
        // blocking here could leave both threads waiting.
        win32::pump_until([&] {
            std::lock_guard lock(mutex_);
            return waits_ >= n;
        });
    }
    // Steps add up: two calls made before the watcher waits let it run two rounds.
    void step() {
        std::lock_guard lock(mutex_);
        ++steps_;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int waits_ = 0;
    int steps_ = 0;
    bool woken_ = false;
};

class Foreground : public ::testing::Test {
protected:
    // Uses the real system probe and clock, but this test's pacer; emit runs on the watcher
    // thread, which is why emitted_ is guarded by mutex_.
    void start() {
        detector_ = std::make_unique<detector::GameDetector>(detector::DetectorDeps{
            .make_probe = detector::make_system_probe,
            .pacer = pacer_,
            .now = detector::system_unix_seconds,
            .emit = [this](const detector::GameInfo& info) {
                std::lock_guard lock(mutex_);
                emitted_.push_back(info);
            },
            .log = [](std::string_view) {},
        });
        detector_->start();
    }
    // Runs the next round and waits until it is over.
    void round() {
        pacer_->step();
        // Waits for the next wait count, which the watcher reaches only after finishing the round
        // it was just granted.
        pacer_->await_waits(++rounds_);
    }
    // Copies under the lock, since the watcher may append at the same time.
    std::vector<detector::GameInfo> emitted() {
        std::lock_guard lock(mutex_);
        return {emitted_.begin(), emitted_.end()};
    }

    std::shared_ptr<StepPacer> pacer_ = std::make_shared<StepPacer>();
    std::unique_ptr<detector::GameDetector> detector_;
    std::mutex mutex_;
    std::deque<detector::GameInfo> emitted_;
    // Starts at 1 because the first round runs before the first wait; round() then waits for wait
    // 2, 3 and so on.
    int rounds_ = 1;
};

// The test's own window is in front, so the first round of a newly started detector must report
// this executable, the window title and a time between before and after, and within 5 seconds of
// std::time.
TEST_F(Foreground, ReportsThisProgramsWindowWithItsWindowsPathTitleAndTime) {
    win32::OwnWindow window("Ventana de prueba \xC3\xB1 \xF0\x9F\x8E\xAE");  // "ñ" and a game controller
    ASSERT_TRUE(window.bring_to_front());
    const std::uint64_t before = detector::system_unix_seconds();
    start();
    // The first wait means the first round is done, so current() is already filled.
    pacer_->await_waits(1);
    const std::uint64_t after = detector::system_unix_seconds();

    const auto game = detector_->current();
    ASSERT_TRUE(game.has_value());
    const std::string path = own_exe_path();
    EXPECT_EQ(game->exe_path, path);
    EXPECT_EQ(game->exe_path.substr(1, 2), ":\\");  // a drive-letter path
    EXPECT_EQ(game->exe_name, path.substr(path.rfind('\\') + 1));
    EXPECT_EQ(game->window_title, "Ventana de prueba \xC3\xB1 \xF0\x9F\x8E\xAE");
    EXPECT_GE(game->detected_at, before);
    EXPECT_LE(game->detected_at, after);
    // And the same moment by the C library's clock: the file-time arithmetic is right.
    EXPECT_LE(game->detected_at, static_cast<std::uint64_t>(std::time(nullptr)));
    EXPECT_GE(game->detected_at + 5, static_cast<std::uint64_t>(std::time(nullptr)));
    // A single emit for the single detection.
    EXPECT_EQ(emitted().size(), 1u);
}

// Both windows belong to this process, so the second coming to the front must neither emit nor
// replace the first title.
TEST_F(Foreground, AnotherWindowOfTheSameExecutableChangesNothing) {
    win32::OwnWindow first("Primera");
    win32::OwnWindow second("Segunda");
    ASSERT_TRUE(first.bring_to_front());
    start();
    pacer_->await_waits(1);
    ASSERT_EQ(emitted().size(), 1u);

    ASSERT_TRUE(second.bring_to_front());
    round();
    EXPECT_EQ(emitted().size(), 1u);
    EXPECT_EQ(detector_->current()->window_title, "Primera");
}

// stop() followed by start() must emit again for the same foreground window; this is the second
// wait overall because waits_ is never reset.
TEST_F(Foreground, ARestartReportsTheSameWindowAgain) {
    win32::OwnWindow window("Otra vez");
    ASSERT_TRUE(window.bring_to_front());
    start();
    pacer_->await_waits(1);
    detector_->stop();
    ASSERT_TRUE(detector_->start());
    pacer_->await_waits(2);
    EXPECT_EQ(emitted().size(), 2u);
}

// Decodes a PNG with the system's decoder into RGBA rows.
struct Decoded {
    UINT width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
// Decodes the PNG's first frame through WIC and converts it to 32-bit RGBA; any failing step
// returns nullopt. It opens its own COM scope for the call.
std::optional<Decoded> decode_png(const std::vector<std::uint8_t>& png) {
    win32::ComScope com(COINIT_MULTITHREADED);
    win32::ComPtr<IWICImagingFactory> factory;
    win32::ComPtr<IWICStream> stream;
    win32::ComPtr<IWICBitmapDecoder> decoder;
    win32::ComPtr<IWICBitmapFrameDecode> frame;
    win32::ComPtr<IWICFormatConverter> converter;
    Decoded out;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out()))) ||
        FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&out.width, &out.height)) ||
        FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    // Rows of width*4 bytes, so a 16x16 image has 64-byte rows and a 1024-byte buffer.
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    if (FAILED(converter->CopyPixels(nullptr, out.width * 4, static_cast<UINT>(out.rgba.size()), out.rgba.data())))
        return std::nullopt;
    return out;
}

// Decoder for the test only. Each character adds 6 bits, and once 8 or more are pending the top
// byte is written out; it stops at the first '='. For example "TWE=" gives 77 and then 97, which
// are "M" and "a".
std::vector<std::uint8_t> base64_decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        if ((count += 6) >= 8) out.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
    }
    return out;
}

// Checks get_app_icon's base64 output against the raw source: the text re-encodes identically, the
// IHDR bytes describe an 8-bit RGBA image that is not interlaced, and the pixels decoded by WIC
// equal the source's pixels after fix_missing_alpha.
TEST(IconSource, AnExecutableGivesAnRgbaPngOfTheShellsIconAndAMissingPathNothing) {
    auto source = icon::make_system_icon_source();
    const std::string path = own_exe_path();
    const auto pixels = source->icon_for(path);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_GT(pixels->width, 0);
    EXPECT_GT(pixels->height, 0);

    const auto text = app_icon_base64(*source, path);
    ASSERT_TRUE(text.has_value());
    const auto png = base64_decode(*text);
    EXPECT_EQ(base64_encode(png), *text);  // standard alphabet and padding, no line breaks
    // At least 33 bytes means the 8-byte signature plus the IHDR chunk's length, type, 13 data
    // bytes and CRC, so offsets 24 to 28 fall inside the IHDR data.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 6);  // colour type RGBA
    EXPECT_EQ(png[28], 0);  // not interlaced
    const auto decoded = decode_png(png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(static_cast<int>(decoded->width), pixels->width);
    EXPECT_EQ(static_cast<int>(decoded->height), pixels->height);
    auto expected = pixels->rgba;
    icon::fix_missing_alpha(expected);
    EXPECT_EQ(decoded->rgba, expected);
    // A shell icon has opaque pixels, and an icon with alpha keeps it.
    bool opaque = false;
    // Alpha is every fourth byte, starting at index 3.
    for (std::size_t i = 3; i < expected.size(); i += 4) opaque = opaque || expected[i] == 255;
    EXPECT_TRUE(opaque);

    // A path that does not exist gives no pixels and no text, and so does the empty path.
    EXPECT_FALSE(source->icon_for("C:\\no\\such\\program.exe").has_value());
    EXPECT_FALSE(app_icon_base64(*source, "C:\\no\\such\\program.exe").has_value());
    EXPECT_FALSE(app_icon_base64(*source, "").has_value());
}

// bgra_to_rgba swaps B and R and turns these zero alphas into 255: {1,2,3,0} becomes {3,2,1,255}.
TEST(IconSource, IconsWithoutAlphaBecomeOpaque) {
    // The pixel step the source applies to GetDIBits' BGRA rows.
    std::vector<std::uint8_t> bgra = {1, 2, 3, 0, 4, 5, 6, 0};
    icon::bgra_to_rgba(bgra);
    EXPECT_EQ(bgra, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    // A 2x1 PNG round trip through WIC must keep exactly those bytes.
    const auto png = icon::encode_png(2, 1, bgra);
    ASSERT_TRUE(png.has_value());
    const auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->rgba, bgra);
}

// The warm-up call comes before the counts are read, so one-time shell setup stays out of the
// comparison; the 300 calls after it must leave the GDI and USER object counts unchanged.
TEST(IconSource, HundredsOfCallsLeaveTheGraphicsObjectCountsUnchanged) {
    auto source = icon::make_system_icon_source();
    const std::string path = own_exe_path();
    ASSERT_TRUE(app_icon_base64(*source, path).has_value());
    const HANDLE self = GetCurrentProcess();
    const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(self, GR_USEROBJECTS);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(app_icon_base64(*source, path).has_value()) << i;
    EXPECT_EQ(GetGuiResources(self, GR_GDIOBJECTS), gdi);
    EXPECT_EQ(GetGuiResources(self, GR_USEROBJECTS), user);
}

// Counts shows and hides separately, so events that must do nothing can be checked by their total.
class FakeWindow final : public tray::WindowControl {
public:
    void show_and_focus() override { visible = true, ++shows; }
    void hide() override { visible = false, ++hides; }
    bool is_visible() const override { return visible; }
    bool visible = true;
    int shows = 0, hides = 0;
};

// Creates the real notification-area icon, finds its owner window by class and then drives it with
// the shell's callback message and WM_COMMAND, the way the shell and the menu would.
TEST(TrayIcon, TheNotificationAreaIconToggles) {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(ui::init(argc, argv));
    FakeWindow window;
    int quits = 0;
    tray::Actions actions(&window, [&] { ++quits; }, [](std::string_view) {});
    // A flat 16x16 icon in which every byte is 200.
    const std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
    const auto png = icon::encode_png(16, 16, pixels);
    ASSERT_TRUE(png.has_value());
    auto icon = tray::TrayIcon::create(actions, *png, "");
    ASSERT_TRUE(icon) << icon.error();

    using namespace tray::win32_tray;
    HWND owner = FindWindowW(kWindowClass, nullptr);
    ASSERT_NE(owner, nullptr);
    // The shell knows the icon.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = kIconId;
    // NIM_MODIFY succeeds only for an icon the shell knows, so it is used as an existence check
    // here and again after reset.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));

    // The mouse event goes in the low word of lParam and the icon id in the high word.
    auto click = [&](UINT event) { SendMessageW(owner, kCallbackMessage, 0, MAKELPARAM(event, kIconId)); };
    click(WM_LBUTTONUP);
    EXPECT_FALSE(window.visible);
    click(WM_LBUTTONUP);
    EXPECT_TRUE(window.visible);
    click(WM_LBUTTONDOWN);
    click(WM_RBUTTONUP);
    click(WM_LBUTTONDBLCLK);
    // Only WM_LBUTTONUP toggles; the down, right-up and double-click events leave the total at the
    // two toggles from before.
    EXPECT_EQ(window.shows + window.hides, 2);

    // A menu item's command id is kFirstCommand plus its index in kMenu, so the loop finds the
    // index by id.
    auto pick = [&](std::string_view id) {
        for (UINT i = 0; i < tray::kMenu.size(); ++i)
            if (tray::kMenu[i].id == id) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(kFirstCommand + i, 0), 0);
    };
    pick("hide");
    EXPECT_FALSE(window.visible);
    pick("show");
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(quits, 0);
    pick("quit");
    EXPECT_EQ(quits, 1);

    // Destroying the TrayIcon removes the icon from the shell together with its owner window.
    icon.value().reset();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));  // removed with its owner
}

}  // namespace
}  // namespace zn

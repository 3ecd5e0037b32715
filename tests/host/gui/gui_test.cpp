// The real host in its own X display (Xvfb + jwm + a session bus): window, close-to-tray, tray
// menu, the bridge through WebDriver, foreground changes between real windows, links and icons.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.hpp"

namespace zn::gui {
namespace {

namespace fs = std::filesystem;

const std::string kClosedLine = "[Tray] Ventana oculta, Zephyrnest sigue en el tray";

std::string host_binary() {
    const char* env = std::getenv("ZN_HOST_BIN");
    return env && *env ? env : ZN_HOST_BINARY;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// The visible main window of the host, or "" (the tray icon shares its title, menus share its
// class).
std::string main_window(const XSession& x) {
    for (const auto& id : split_lines(x.xdotool({"search", "--onlyvisible", "--classname", "^zephyrnest(-fixture)?$"})))
        if (x.xdotool({"getwindowname", id}) == "Zephyrnest") return id;
    return {};
}


struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(const XSession& x, const std::string& window) {
    Geometry g;
    std::istringstream in(run({"xwininfo", "-id", window}, x.env()));
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        const int value = std::atoi(line.c_str() + colon + 1);
        if (key.ends_with("Absolute upper-left X")) g.x = value;
        if (key.ends_with("Absolute upper-left Y")) g.y = value;
        if (key.ends_with("Width")) g.width = value;
        if (key.ends_with("Height")) g.height = value;
    }
    return g;
}

// The tray icon, once the panel has embedded it: mapped, viewable and given its size. Until then a
// click would land on whatever lies beneath it.
std::string tray_icon(const XSession& x) {
    for (const auto& id : split_lines(x.xdotool({"search", "--onlyvisible", "--classname", "^main-tray$"}))) {
        const Geometry g = geometry(x, id);
        if (g.width >= 10 && g.height >= 10) return id;
    }
    return {};
}

void write_file(const std::string& path, const std::string& text, bool executable = false) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all);
}

void write_png(const std::string& path, int size, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    return out;
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Decoded decode_png(const std::vector<std::uint8_t>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    Decoded d{static_cast<int>(image.width), static_cast<int>(image.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) return {};
    return d;
}

// --- The real host, started directly ---------------------------------------------------------

TEST(HostWindow, OpensCentredWithItsTitleAndSizeAndLogsTheStart) {
    XSession x;
    Child host({host_binary(), "zephyrnest://open/chat?id=3", "zephyrnest://second"}, x.env());
    ASSERT_TRUE(host.await_line("🚀 Zephyrnest Desktop iniciado"));
    ASSERT_TRUE(host.await_line("[GameDetector] 🎮 Iniciado"));
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = main_window(x)).empty(); }));

    const Geometry g = geometry(x, window);
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 800);
    EXPECT_NEAR(g.x + g.width / 2, 800, 40);   // centred on the 1600 x 1000 screen
    EXPECT_NEAR(g.y + g.height / 2, 500, 40);

    const auto lines = host.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "🔍 [Boot] CLI args: [\"" + host_binary() +
                            "\", \"zephyrnest://open/chat?id=3\", \"zephyrnest://second\"]");
    EXPECT_EQ(lines[1], "🎯 [DeepLink/CLI] Capturado: zephyrnest://open/chat?id=3");
    EXPECT_EQ(host.count("🎯 [DeepLink/CLI] Capturado: zephyrnest://second"), 0);

    // The frame is told the minimum size, so it refuses anything smaller.
    const std::string hints = run({"xprop", "-id", window, "WM_NORMAL_HINTS"}, x.env());
    EXPECT_NE(hints.find("program specified minimum size: 900 by 600"), std::string::npos) << hints;
}

TEST(HostWindow, ClosingHidesItToTheTrayEachTime) {
    XSession x;
    Child host({host_binary()}, x.env());
    ASSERT_TRUE(host.await_line("🚀 Zephyrnest Desktop iniciado"));
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = main_window(x)).empty(); }));

    for (int round = 1; round <= 2; ++round) {
        // On a loaded machine the key can reach the window manager before the window is focused:
        // a close that did nothing is sent again.
        bool closed = false;
        for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
            if (!main_window(x).empty()) {
                x.xdotool({"windowactivate", window});
                x.xdotool({"key", "alt+F4"});
            }
            closed = eventually_within(15s, [&] { return host.count(kClosedLine) >= round; });
        }
        ASSERT_TRUE(closed) << round;
        EXPECT_EQ(host.count(kClosedLine), round);
        EXPECT_TRUE(eventually([&] { return main_window(x).empty(); }));
        EXPECT_TRUE(host.running());
        // Back through a left click on the tray icon.
        std::string icon;
        ASSERT_TRUE(eventually([&] { return !(icon = tray_icon(x)).empty(); }));
        x.xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        ASSERT_TRUE(eventually([&] { return !main_window(x).empty(); }));
    }
}

TEST(Tray, MenuShowsHidesAndQuits) {
    XSession x;
    Child host({host_binary()}, x.env());
    ASSERT_TRUE(host.await_line("🚀 Zephyrnest Desktop iniciado"));
    ASSERT_TRUE(eventually([&] { return !main_window(x).empty(); }));
    std::string icon;
    ASSERT_TRUE(eventually([&] { return !(icon = tray_icon(x)).empty(); }));

    // Right button: the menu "Mostrar Zephyrnest", "Ocultar ventana", separator, "Salir completamente".
    auto visible_windows = [&] {
        return split_lines(x.xdotool({"search", "--onlyvisible", "--classname", "^zephyrnest$"})).size();
    };
    // Opens the menu and picks the item `downs` rows down, until `picked` holds. On a loaded machine
    // the menu may come up after the keys were sent, so a pick that did nothing is closed and tried again.
    auto pick = [&](int downs, const std::function<bool()>& picked) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto before = visible_windows();
            x.xdotool({"mousemove", "--window", icon, "5", "5", "click", "3"});
            if (!eventually_within(15s, [&] { return visible_windows() > before; })) continue;  // the menu is up
            std::vector<std::string> keys{"key", "--delay", "80"};
            for (int i = 0; i < downs; ++i) keys.push_back("Down");
            keys.push_back("Return");
            x.xdotool(keys);
            if (eventually_within(15s, picked)) return true;
            x.xdotool({"key", "Escape"});
        }
        return false;
    };

    ASSERT_TRUE(pick(2, [&] { return main_window(x).empty(); }));   // "Ocultar ventana"
    ASSERT_TRUE(pick(1, [&] { return !main_window(x).empty(); }));  // "Mostrar Zephyrnest"
    // A left click toggles: visible -> hidden.
    x.xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
    ASSERT_TRUE(eventually([&] { return main_window(x).empty(); }));

    ASSERT_TRUE(pick(3, [&] { return !host.running(); }));  // "Salir completamente"
    const auto status = host.await_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(host.count(kClosedLine), 0);  // hiding from the tray writes no close line
}

TEST(HostStart, FailsWithItsMessageWithoutADisplay) {
    TempDir dir;
    Child host({host_binary()}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_DATA_HOME", dir.path()},
                                 {"XDG_CACHE_HOME", dir.path()}});
    const auto lines = host.drain();
    const auto status = host.await_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("Error al iniciar Zephyrnest: "); }));
}

// --- The host with the fixture pages ---------------------------------------------------------

TEST(HostExit, ExitAppEndsTheProcessWithStatusZero) {
    XSession x;
    Env env = x.env();
    env["ZEPHYRNEST_BACKEND_ORIGIN"] = "exit://now";  // the fixture page then calls exit_app
    Child host({ZN_FIXTURE_BINARY}, env);
    const auto status = host.await_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Brings the host's main window to the front (again, should the window manager not have done it
// yet) until the host logs that its detector saw it there.
bool bring_forward_until_detected(const XSession& x, const WebDriver& driver) {
    const std::string prefix = "[GameDetector] 👁️  Foreground: zephyrnest-fixture ";
    const auto seen = [&](const std::string& line) { return line.starts_with(prefix); };
    return eventually([&] {
        if (const std::string window = main_window(x); !window.empty()) x.xdotool({"windowactivate", window});
        return driver.driver().await_line(seen, 3s);  // a detector round is 2 s
    });
}

// A page of the fixture host calls every command; `Promise.all` of invocations as JSON.
constexpr const char* kCallEverything = R"JS(
const done = arguments[arguments.length - 1];
const b = window.__ZEPHYRNEST__;
const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
(async () => {
  const r = {};
  r.app = await settle(b.invoke('get_app_info'));
  r.device = await settle(b.invoke('get_device_info'));
  r.link1 = await settle(b.invoke('get_initial_deep_link'));
  r.link2 = await settle(b.invoke('get_initial_deep_link'));
  r.start = await settle(b.invoke('start_game_detector'));
  r.game = await settle(b.invoke('get_current_game'));
  r.stop = await settle(b.invoke('stop_game_detector'));
  r.gameAfterStop = await settle(b.invoke('get_current_game'));
  r.restart = await settle(b.invoke('start_game_detector'));
  r.unknown = await settle(b.invoke('no_such_command'));
  r.fs = await settle(b.invoke('plugin:fs|read_text_file', { path: '/etc/hostname' }));
  r.iconMissingArg = await settle(b.invoke('get_app_icon', {}));
  r.iconMissingFile = await settle(b.invoke('get_app_icon', { exePath: '/no/such/file' }));
  r.iconEmpty = await settle(b.invoke('get_app_icon', { exePath: '' }));
  r.iconGame = await settle(b.invoke('get_app_icon', { exePath: window.fakeGame }));
  r.iconFolder = await settle(b.invoke('get_app_icon', { exePath: '/usr' }));
  r.clipboard = await settle(b.clipboard.writeText('copiado ñ'));
  r.backend = window.__ZN_BACKEND_ORIGIN__;
  const frame = document.getElementById('frame').contentWindow;
  r.frameBridge = typeof frame.__ZEPHYRNEST__;
  r.frameBackend = frame.__ZN_BACKEND_ORIGIN__;
  r.pageWebkit = typeof window.webkit;
  r.origin = location.origin;
  r.secure = isSecureContext;
  r.sab = typeof SharedArrayBuffer;
  r.notification = Notification.permission;
  r.module = (await import('./module.mjs')).answer;
  done(JSON.stringify(r));
})();
)JS";

TEST(Bridge, EveryCommandAnswersThroughThePage) {
    XSession x;
    const std::string game = x.dir() + "/games/fakegame";
    fs::create_directories(fs::path(game).parent_path());
    fs::copy_file("/bin/true", game);
    write_png(x.dir() + "/games/fakegame.png", 64, {200, 10, 20, 255});
    write_file(x.dir() + "/data/applications/zn-fakegame.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake Game\nExec=" + game + "\nIcon=" + x.dir() +
                   "/games/fakegame.png\n");

    WebDriver driver(x, ZN_FIXTURE_BINARY, {"zephyrnest://open/chat?id=3"},
                     {{"ZEPHYRNEST_BACKEND_ORIGIN", "http://127.0.0.1:8470"}});
    // The detector starts before the window is mapped, so its first rounds may find no foreground
    // at all; the page asks only once the host has seen its own window in front.
    ASSERT_TRUE(bring_forward_until_detected(x, driver)) << "the host never saw its window in front";
    driver.execute("window.fakeGame = " + boost::json::serialize(boost::json::value(game)) + "; return 1;");
    const auto answer = driver.execute_async(kCallEverything);
    ASSERT_TRUE(answer.is_string()) << boost::json::serialize(answer);
    const auto r = boost::json::parse(answer.as_string()).as_object();
    auto ok = [&](const char* key) { return boost::json::serialize(r.at(key).as_object().at("ok")); };
    auto error = [&](const char* key) {
        const auto* e = r.at(key).as_object().if_contains("error");
        return e ? std::string(e->as_string()) : std::string("(resolved)");
    };

    EXPECT_EQ(ok("app"), R"({"name":"Zephyrnest","version":"1.0.4","platform":"desktop"})");
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    EXPECT_EQ(ok("device"), std::string(R"({"os":"linux","arch":"x86_64","family":"unix","hostname":")") +
                                host_name + "\"}");
    EXPECT_EQ(ok("link1"), R"("zephyrnest://open/chat?id=3")");
    EXPECT_EQ(ok("link2"), "null");
    EXPECT_EQ(ok("start"), "true");
    EXPECT_EQ(r.at("game").as_object().at("ok").as_object().at("exe_name"), "zephyrnest-fixture");
    EXPECT_EQ(ok("stop"), "null");
    EXPECT_EQ(ok("gameAfterStop"), ok("game"));
    EXPECT_EQ(ok("restart"), "true");
    EXPECT_NE(error("unknown").find("no_such_command"), std::string::npos);
    EXPECT_NE(error("fs").find("not allowed"), std::string::npos);
    EXPECT_NE(error("iconMissingArg").find("exePath"), std::string::npos);
    EXPECT_EQ(ok("iconMissingFile"), "null");
    EXPECT_EQ(ok("iconEmpty"), "null");

    // The .desktop entry's icon at the large-icon size, as a base64 PNG.
    const auto icon = decode_png(base64_decode(r.at("iconGame").as_object().at("ok").as_string()));
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
    EXPECT_EQ((std::vector<std::uint8_t>(icon.rgba.begin() + 4 * (16 * 32 + 16), icon.rgba.begin() + 4 * (16 * 32 + 17))),
              (std::vector<std::uint8_t>{200, 10, 20, 255}));
    // A folder gets the icon the desktop shows for folders.
    EXPECT_EQ(decode_png(base64_decode(r.at("iconFolder").as_object().at("ok").as_string())).width, 32);

    EXPECT_EQ(ok("clipboard"), "null");
    EXPECT_EQ(r.at("backend"), "http://127.0.0.1:8470");
    EXPECT_EQ(r.at("frameBridge"), "undefined");
    EXPECT_EQ(r.at("frameBackend"), "http://127.0.0.1:8470");
    EXPECT_EQ(r.at("pageWebkit"), "undefined");  // only the bridge's private world reaches the host
    EXPECT_EQ(r.at("origin"), "app://zephyrnest.localhost");
    EXPECT_EQ(r.at("secure"), true);
    EXPECT_EQ(r.at("sab"), "function");
    EXPECT_EQ(r.at("notification"), "granted");
    EXPECT_EQ(r.at("module"), 42);
}

TEST(Detector, ForegroundChangesBetweenRealWindows) {
    XSession x;
    WebDriver driver(x, ZN_FIXTURE_BINARY, {});
    // The session can exist before the page has loaded, and an event sent before the page listens
    // is gone: the other windows appear only once the page's listener is in place.
    ASSERT_TRUE(eventually([&] { return driver.execute("return Array.isArray(window.hostEvents);") == true; }));
    Child xterm({"xterm", "-class", "ZnTerm", "-T", "Título ñ 🎮", "-e", "sleep", "600"}, x.env());
    Child xmessage({"xmessage", "hola"}, x.env());  // sets no _NET_WM_PID

    auto find = [&](const std::string& class_name) {
        std::string id;
        EXPECT_TRUE(eventually([&] {
            const auto ids = split_lines(x.xdotool({"search", "--onlyvisible", "--class", class_name}));
            return !ids.empty() && !(id = ids.front()).empty();
        }));
        return id;
    };
    // Brings `window` to the front (again, should the window manager not have done it yet) until
    // the page has heard of `exe`.
    auto event_for = [&](const std::string& exe, const std::string& window_id) {
        boost::json::object found;
        eventually([&] {
            x.xdotool({"windowactivate", window_id});
            const auto events = driver.execute("return window.hostEvents;");
            for (const auto& e : events.as_array())
                if (e.as_object().at("exe_name") == boost::json::value(exe)) {
                    found = e.as_object();
                    return true;
                }
            return false;
        });
        return found;
    };

    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = main_window(x)).empty(); }));
    const auto term = event_for("xterm", find("^ZnTerm$"));
    ASSERT_FALSE(term.empty()) << boost::json::serialize(driver.execute("return window.hostEvents;"))
                               << "\nhost and driver output:\n" << joined(driver.driver().lines());
    EXPECT_EQ(term.at("window_title"), "Título ñ 🎮");
    EXPECT_EQ(fs::path(std::string(term.at("exe_path").as_string())).filename(), "xterm");
    EXPECT_GT(term.at("detected_at").as_int64(), 1700000000);

    EXPECT_FALSE(event_for("xmessage", find("^Xmessage$")).empty());

    EXPECT_TRUE(eventually([&] {
        x.xdotool({"windowactivate", window});
        return driver.execute("return window.hostEvents.at(-1).exe_name;") == "zephyrnest-fixture";
    }));
    const auto current = driver.execute_async(
        "const done = arguments[0]; window.__ZEPHYRNEST__.invoke('get_current_game').then(done);");
    EXPECT_EQ(current.as_object().at("exe_name"), "zephyrnest-fixture");
}

TEST(Links, BlankLinksOpenWithTheDefaultHandler) {
    XSession x;
    const std::string opened = x.dir() + "/opened.txt";
    write_file(x.dir() + "/bin/fake-browser", "#!/bin/sh\necho \"$1\" >> " + opened + "\n", true);
    write_file(x.dir() + "/data/applications/zn-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + x.dir() +
                   "/bin/fake-browser %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n");
    write_file(x.dir() + "/config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=zn-browser.desktop\n"
               "x-scheme-handler/https=zn-browser.desktop\nx-scheme-handler/mailto=zn-browser.desktop\n");

    WebDriver driver(x, ZN_FIXTURE_BINARY, {});
    driver.click("#web");
    driver.click("#mail-inner");
    auto read_opened = [&] {
        std::ifstream in(opened);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    ASSERT_TRUE(eventually([&] { return read_opened().find("mailto:") != std::string::npos; })) << read_opened();
    EXPECT_NE(read_opened().find("https://example.com/page\n"), std::string::npos);
    EXPECT_NE(read_opened().find("mailto:someone@example.com\n"), std::string::npos);
    EXPECT_EQ(driver.url(), "app://zephyrnest.localhost/index.html");  // the page stayed

    // The same kind of link without "_blank" navigates the web view.
    driver.click("#same");
    EXPECT_TRUE(eventually([&] { return driver.url() == "app://zephyrnest.localhost/other.html"; }));
}

}  // namespace
}  // namespace zn::gui

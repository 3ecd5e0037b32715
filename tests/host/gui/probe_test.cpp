// The X11 foreground probe against a real display: it keeps what it learnt about the foreground
// between rounds and must notice every change X reports (another active window, a window whose
// process changes, the window manager going away and coming back, input focus without a window
// manager), while a round in which nothing changed allocates nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "allocation_counter.hpp"
#include "game_detector/foreground.hpp"
#include "harness.hpp"

// Last: the X headers define macros (None, Status, Bool) that clash with the libraries above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zn::gui {
namespace {

namespace fs = std::filesystem;

// The test's own X client: plain top-level windows that claim the process ids it is told.
class Client {
public:
    explicit Client(const XSession& x) : display_(XOpenDisplay(x.env().at("DISPLAY").c_str())) {
        if (!display_) throw std::runtime_error("no display");
    }
    ~Client() { XCloseDisplay(display_); }

    Window window(const std::string& title, std::optional<pid_t> pid, Window parent = None) {
        const Window w = XCreateSimpleWindow(display_, parent ? parent : DefaultRootWindow(display_), 10, 10,
                                             parent ? 50 : 200, parent ? 50 : 100, 0, 0, 0);
        Xutf8SetWMProperties(display_, w, title.c_str(), nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        if (pid) set_pid(w, *pid);
        XMapWindow(display_, w);
        XSync(display_, False);
        return w;
    }
    void set_pid(Window w, pid_t pid) {
        const long value = pid;
        XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(display_, False);
    }
    void focus(Window w) {
        XSetInputFocus(display_, w, RevertToNone, CurrentTime);
        XSync(display_, False);
    }
    void destroy(Window w) {
        XDestroyWindow(display_, w);
        XSync(display_, False);
    }

private:
    Display* display_;
};

std::string hex(Window w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

// Two processes running different programs, whose executables the probe must report.
struct Programs {
    explicit Programs(const XSession& x)
        : sleep_child({"sleep", "600"}, x.env()), tail_child({"tail", "-f", "/dev/null"}, x.env()) {}
    Child sleep_child, tail_child;
    const std::string sleep_exe = fs::read_symlink("/proc/" + std::to_string(sleep_child.pid()) + "/exe");
    const std::string tail_exe = fs::read_symlink("/proc/" + std::to_string(tail_child.pid()) + "/exe");
};

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("DISPLAY", x.env().at("DISPLAY").c_str(), 1);
        probe = detector::make_system_probe();
    }
    std::optional<std::string> read() {
        std::string path;
        if (!probe->read_foreground(path)) return std::nullopt;
        return path;
    }
    // Rounds until the probe answers `expected`.
    bool reports(const std::optional<std::string>& expected) {
        return eventually([&] { return read() == expected; });
    }

    XSession x;
    Client client{x};
    Programs programs{x};
    std::unique_ptr<detector::ForegroundProbe> probe;
};

TEST_F(Probe, FollowsTheActiveWindowAndItsProcess) {
    const Window a = client.window("Ventana A ñ", programs.sleep_child.pid());
    const Window b = client.window("Ventana B", programs.tail_child.pid());

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string exe;
        std::string title;
    };
    const std::vector<Step> steps = {
        {"A activated", [&] { x.xdotool({"windowactivate", hex(a)}); }, programs.sleep_exe, "Ventana A ñ"},
        {"B activated", [&] { x.xdotool({"windowactivate", hex(b)}); }, programs.tail_exe, "Ventana B"},
        {"B claims another process", [&] { client.set_pid(b, programs.sleep_child.pid()); }, programs.sleep_exe,
         "Ventana B"},
        {"B claims its first process again", [&] { client.set_pid(b, programs.tail_child.pid()); },
         programs.tail_exe, "Ventana B"},
        {"back to A", [&] { x.xdotool({"windowactivate", hex(a)}); }, programs.sleep_exe, "Ventana A ñ"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(reports(step.exe));
        EXPECT_EQ(probe->read_title(), step.title);
    }

    // A window that goes away while in front is not reported once it is gone.
    x.xdotool({"windowactivate", hex(b)});
    ASSERT_TRUE(reports(programs.tail_exe));
    client.destroy(b);
    EXPECT_TRUE(eventually([&] { return read() != programs.tail_exe; }));
}

TEST_F(Probe, FallsBackToTheInputFocusWhileNoWindowManagerRuns) {
    const Window a = client.window("A", programs.sleep_child.pid());
    const Window b = client.window("B", programs.tail_child.pid());
    const Window inside_b = client.window("inside B", std::nullopt, b);
    x.xdotool({"windowactivate", hex(a)});
    ASSERT_TRUE(reports(programs.sleep_exe));

    x.stop_window_manager();
    struct Step {
        const char* what;
        Window focus;
        std::optional<std::string> exe;
    };
    const std::vector<Step> steps = {
        {"focus on B", b, programs.tail_exe},
        {"focus on A", a, programs.sleep_exe},
        {"focus on no window", None, std::nullopt},
        {"focus on a child of B: its top-level window counts", inside_b, programs.tail_exe},
        {"focus from the child back to A", a, programs.sleep_exe},
        {"focus on the root window", PointerRoot, std::nullopt},
        {"focus on B again", b, programs.tail_exe},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        client.focus(step.focus);
        EXPECT_TRUE(reports(step.exe));
    }

    // A window manager that starts again is followed through the active window once more.
    x.start_window_manager();
    x.xdotool({"windowactivate", hex(a)});
    EXPECT_TRUE(reports(programs.sleep_exe));
    x.xdotool({"windowactivate", hex(b)});
    EXPECT_TRUE(reports(programs.tail_exe));
}

TEST_F(Probe, AnUnchangedRoundAllocatesNothing) {
    const Window a = client.window("A", programs.sleep_child.pid());
    x.xdotool({"windowactivate", hex(a)});
    ASSERT_TRUE(reports(programs.sleep_exe));

    std::string path;
    path.reserve(4096);
    int found = 0;
    testing::count_allocations(true);
    const long before = testing::allocations_counted();
    for (int round = 0; round < 50; ++round) {
        path.clear();
        found += probe->read_foreground(path) && path == programs.sleep_exe;
    }
    const long allocations = testing::allocations_counted() - before;
    testing::count_allocations(false);
    EXPECT_EQ(found, 50);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace zn::gui

/*
 * Unit tests for the tray's menu table and for Actions, run against a FakeWindow that records
 * visibility and counts focus calls. TrayFixture wires one Actions object to that fake, a quit
 * counter and a log vector. Each test calls Actions' handlers and then reads the state back from
 * the fake. The table-driven test checks that repeated, unknown and empty menu ids do no harm, and
 * the last test shows that with a null window only the quit callback still fires.
 */
#include "tray/tray_actions.hpp"

#include <gtest/gtest.h>

namespace zn::tray {
namespace {

class FakeWindow final : public WindowControl {
public:
    void show_and_focus() override {
        visible = true;
        ++focus_count;
    }
    void hide() override { visible = false; }
    bool is_visible() const override { return visible; }

    bool visible = true;
    int focus_count = 0;
};

struct TrayFixture {
    FakeWindow window;
    int quits = 0;
    std::vector<std::string> log;
    // Declared last so that window, quits and log already exist when the pointer and the lambdas
    // capturing this are built; the lambdas refer to the fixture they were built in.
    Actions actions{&window, [this] { ++quits; }, [this](std::string_view l) { log.emplace_back(l); }};
};

TEST(TrayMenu, HasTheItemsInOrder) {
    ASSERT_EQ(kMenu.size(), 4u);
    EXPECT_EQ(kMenu[0].id, "show");
    EXPECT_EQ(kMenu[0].label, "Mostrar Zephyrnest");
    EXPECT_EQ(kMenu[1].id, "hide");
    EXPECT_EQ(kMenu[1].label, "Ocultar ventana");
    EXPECT_EQ(kMenu[2].id, "");  // separator
    EXPECT_EQ(kMenu[3].id, "quit");
    EXPECT_EQ(kMenu[3].label, "Salir completamente");
    EXPECT_EQ(kTrayId, "main-tray");
}

TEST(TrayActions, MenuItemsShowHideAndQuit) {
    struct Step {
        std::string_view item;
        bool visible_after;
        int focus_after;
        int quits_after;
    } steps[] = {
        {"hide", false, 0, 0},
        {"hide", false, 0, 0},
        {"show", true, 1, 0},
        {"show", true, 2, 0},  // already visible: only the focus again
        {"unknown", true, 2, 0},
        {"", true, 2, 0},
        {"quit", true, 2, 1},
    };
    TrayFixture f;
    // All steps share one fixture, so the expected values add up: after the two "show" steps
    // focus_count stays at 2 for the ids that follow.
    for (const auto& s : steps) {
        f.actions.on_menu(s.item);
        EXPECT_EQ(f.window.visible, s.visible_after) << s.item;
        EXPECT_EQ(f.window.focus_count, s.focus_after) << s.item;
        EXPECT_EQ(f.quits, s.quits_after) << s.item;
    }
}

TEST(TrayActions, LeftClickToggles) {
    TrayFixture f;
    f.actions.on_left_click();
    EXPECT_FALSE(f.window.visible);
    f.actions.on_left_click();
    EXPECT_TRUE(f.window.visible);
    // Only one focus call: the first click hid the window, so only the second click reached
    // show_and_focus.
    EXPECT_EQ(f.window.focus_count, 1);
}

TEST(TrayActions, CloseRequestHidesAndLogsEachTime) {
    TrayFixture f;
    f.actions.on_close_request();
    f.actions.on_close_request();
    EXPECT_FALSE(f.window.visible);
    EXPECT_EQ(f.log, (std::vector<std::string>(2, "[Tray] Ventana oculta, Zephyrnest sigue en el tray")));
    EXPECT_EQ(f.quits, 0);
}

TEST(TrayActions, WithoutAWindowOnlyQuitActs) {
    int quits = 0;
    Actions actions(nullptr, [&] { ++quits; }, [](std::string_view) {});
    actions.on_menu("show");
    actions.on_menu("hide");
    actions.on_left_click();
    actions.on_close_request();
    actions.on_menu("quit");
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace zn::tray

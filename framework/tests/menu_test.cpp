#include "framework/menu.hpp"
#include "framework/services/global_shortcut.hpp"
#include "framework/test_app.hpp"

#include <gtest/gtest.h>

namespace framework {
namespace {

Config two_windows() {
    Config c;
    c.package.identifier = "test.menus";
    c.package.version = "1.0.0";
    WindowConfig main;
    main.label = "main";
    WindowConfig other;
    other.label = "other";
    c.windows = {main, other};
    return c;
}

AppBuilder with_shortcuts() {
    AppBuilder b;
    b.service(make_global_shortcut_service());
    return b;
}

TEST(Accelerator, ParsesTheFrameworkSyntax) {
    struct Case { const char* text; bool control, shift, alt, super; const char* key; };
    const Case valid[] = {
        {"CmdOrCtrl+N", true, false, false, false, "N"},
        {"CmdOrCtrl+Shift+N", true, true, false, false, "N"},
        {"CmdOrCtrl+?", true, false, false, false, "?"},
        {"cmdorctrl+o", true, false, false, false, "O"},
        {"CommandOrControl+Alt+H", true, false, true, false, "H"},
        {"Super+Shift+n", false, true, false, true, "N"},
        {"Option+Cmd+f", false, false, true, true, "F"},
        {"F11", false, false, false, false, "F11"},
        {"CmdOrCtrl++", true, false, false, false, "+"},
        {"Ctrl+pageup", true, false, false, false, "PageUp"},
    };
    for (const auto& c : valid) {
        auto acc = parse_accelerator(c.text);
        ASSERT_TRUE(acc) << c.text << ": " << acc.error();
        EXPECT_EQ((std::tuple{acc->control, acc->shift, acc->alt, acc->super, acc->key}),
                  (std::tuple{c.control, c.shift, c.alt, c.super, std::string(c.key)}))
            << c.text;
    }
    struct Refused { const char* text; const char* error; };
    const Refused refused[] = {
        {"", "invalid accelerator \"\": empty"},
        {"CmdOrCtrl+", "invalid accelerator \"CmdOrCtrl+\": no key"},
        {"Hyper+N", "invalid accelerator \"Hyper+N\": unknown modifier \"Hyper\""},
        {"CmdOrCtrl+Nope", "invalid accelerator \"CmdOrCtrl+Nope\": unknown key \"Nope\""},
        {"CmdOrCtrl+ ", "invalid accelerator \"CmdOrCtrl+ \": unknown key \" \""},
        {"F25", "invalid accelerator \"F25\": unknown key \"F25\""},
    };
    for (const auto& r : refused) {
        auto acc = parse_accelerator(r.text);
        EXPECT_FALSE(acc) << r.text;
        EXPECT_EQ(acc.error(), r.error);
    }
}

TEST(Menu, ValidationNamesTheItemThatCannotBeBuilt) {
    auto nested = [](MenuItem item) { return Menu{{MenuItem::submenu("File", {MenuItem::submenu("More", {item})})}}; };
    struct Case { Menu menu; std::string error; };
    const Case cases[] = {
        {nested(MenuItem::custom("a", "A", "CmdOrCtrl+A")), ""},
        {nested(MenuItem::custom("", "Nameless")), "menu item \"Nameless\" has no id"},
        {nested(MenuItem::custom("x", "")), "menu item \"x\" has no text"},
        {nested(MenuItem::custom("x", "X", "Ctrl+Shift")), "invalid accelerator \"Ctrl+Shift\": unknown key \"Shift\""},
        {Menu{{MenuItem::submenu("", {})}}, "submenu without a title"},
    };
    for (const auto& c : cases) EXPECT_EQ(validate_menu(c.menu).error, c.error);
}

TEST(Menu, PredefinedItemsCarryThePlatformTextsAndKeys) {
    struct Case { PredefinedItem item; const char* text; std::optional<std::string> key; };
    const Case cases[] = {
        {PredefinedItem::About, "About Wexly", std::nullopt},
        {PredefinedItem::Hide, "Hide Wexly", "CmdOrCtrl+H"},
        {PredefinedItem::HideOthers, "Hide Others", "CmdOrCtrl+Alt+H"},
        {PredefinedItem::ShowAll, "Show All", std::nullopt},
        {PredefinedItem::Quit, "Quit Wexly", "CmdOrCtrl+Q"},
        {PredefinedItem::CloseWindow, "Close Window", "CmdOrCtrl+W"},
        {PredefinedItem::Undo, "Undo", "CmdOrCtrl+Z"},
        {PredefinedItem::Redo, "Redo", "CmdOrCtrl+Shift+Z"},
        {PredefinedItem::SelectAll, "Select All", "CmdOrCtrl+A"},
        {PredefinedItem::Fullscreen, "Toggle Full Screen", "F11"},
        {PredefinedItem::Minimize, "Minimize", "CmdOrCtrl+M"},
        {PredefinedItem::Maximize, "Zoom", std::nullopt},
    };
    for (const auto& c : cases) {
        auto item = MenuItem::standard(c.item, "Wexly");
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.accelerator, c.key) << c.text;
    }
}

TEST(Menus, EveryHandlerSeesEveryActivationInOrder) {
    TestApp t(AppBuilder{}, two_windows());
    std::vector<std::string> seen;
    auto record = [&](const char* who) {
        return [&seen, who](App&, const MenuEvent& e) { seen.push_back(std::string(who) + ":" + e.id); };
    };
    Status tray = t.on_main([&] {
        t.app->menus().on_menu_event(record("app"));
        TrayConfig config{"tray", "Tip", std::nullopt, Menu{{MenuItem::custom("t:1", "One")}}, record("tray")};
        Status st = t.app->menus().create_tray(config);
        t.app->menus().deliver({"t:1"});
        t.app->menus().deliver({"m:1"});
        return st;
    });
    EXPECT_TRUE(tray.ok());
    EXPECT_EQ(seen, (std::vector<std::string>{"app:t:1", "tray:t:1", "app:m:1", "tray:m:1"}));
    ASSERT_EQ(t.on_main([&] { return t.backend->menus->trays.size(); }), 1u);
    EXPECT_FALSE(t.on_main([&] { return bool(t.backend->menus->trays[0].icon); }));
}

TEST(Menus, RefusesWhatCannotBeBuiltAndReportsPlatformFailures) {
    TestApp t(AppBuilder{}, two_windows());
    auto& menus = t.app->menus();
    auto errors = t.on_main([&] {
        std::vector<std::string> out;
        out.push_back(menus.set_application_menu(Menu{{MenuItem::submenu("", {})}}).error);
        t.backend->menus->fail_set_menu = "no menu bar";
        out.push_back(menus.set_application_menu(Menu{}).error);
        out.push_back(menus.create_tray(TrayConfig{}).error);
        t.backend->menus->fail_tray = "no status area";
        out.push_back(menus.create_tray(TrayConfig{"t"}).error);
        return out;
    });
    EXPECT_EQ(errors, (std::vector<std::string>{"submenu without a title", "no menu bar", "tray icon without an id",
                                                "no status area"}));
    EXPECT_FALSE(menus.application_menu().has_value());

    // A platform without menus.
    struct Bare : HeadlessBackend {
        std::unique_ptr<MenuPlatform> create_menu_platform(App&) override { return nullptr; }
    };
    auto bare_backend = std::make_shared<Bare>();
    auto bare = AppBuilder{}.build(two_windows(), bare_backend);
    EXPECT_EQ(bare->menus().set_application_menu(Menu{}).error, "menus are not available on this platform");
}

TEST(Menus, PredefinedItemsActOnTheApplicationAndItsWindows) {
    TestApp t(AppBuilder{}, two_windows());
    auto main = t.app->get_window("main");
    auto other = t.app->get_window("other");
    bool kept_open = false;
    t.on_main([&] {
        main->on_window_event([&](Window& w, const WindowEvent& e) {
            if (e.kind == WindowEventKind::CloseRequested) *e.prevent_close = kept_open;
            (void)w;
        });
        auto& menus = t.app->menus();
        menus.perform(PredefinedItem::Hide, main.get());
        bool hidden = !t.window("main")->visible && !t.window("other")->visible;
        menus.perform(PredefinedItem::ShowAll, main.get());
        bool shown = t.window("main")->visible && t.window("other")->visible;
        menus.perform(PredefinedItem::HideOthers, main.get());
        EXPECT_TRUE(hidden && shown);
        EXPECT_TRUE(t.window("main")->visible);
        EXPECT_FALSE(t.window("other")->visible);
        kept_open = true;
        menus.perform(PredefinedItem::CloseWindow, main.get());
        EXPECT_FALSE(t.window("main")->closed) << "a handler kept it open";
        kept_open = false;
        menus.perform(PredefinedItem::CloseWindow, main.get());
        EXPECT_TRUE(t.window("main")->closed);
        menus.perform(PredefinedItem::Minimize, other.get());
        menus.perform(PredefinedItem::Maximize, other.get());
        EXPECT_TRUE(t.window("other")->minimized && t.window("other")->maximized);
        for (auto item : {PredefinedItem::Copy, PredefinedItem::Fullscreen, PredefinedItem::About})
            menus.perform(item, other.get());
        EXPECT_EQ(t.backend->menus->performed, (std::vector<PredefinedItem>{PredefinedItem::Copy, PredefinedItem::Fullscreen,
                                                                           PredefinedItem::About}));
        return 0;
    });
    t.on_main([&] { return t.app->menus().perform(PredefinedItem::Quit, nullptr), 0; });
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(GlobalShortcut, RegistersOnceAndDeliversPressesAndReleases) {
    TestApp t(with_shortcuts(), two_windows());
    auto* service = t.app->service<GlobalShortcutService>();
    ASSERT_NE(service, nullptr);
    const Shortcut combo{kSuper | kShift, "N"};
    EXPECT_EQ(combo.text(), "Super+Shift+N");
    std::vector<std::string> seen;
    auto handler = [&](App& app, const Shortcut& s, const ShortcutEvent& e) {
        seen.push_back(s.text() + (e.state == ShortcutState::Pressed ? " down" : " up") +
                       (app.on_main_thread() ? "" : " (off main)"));
    };
    auto errors = t.on_main([&] {
        std::vector<std::string> out;
        out.push_back(service->register_shortcut(combo, handler).error);
        out.push_back(service->register_shortcut(combo, handler).error);
        t.backend->shortcuts->fail_grab = "held by another client";
        out.push_back(service->register_shortcut({kControl | kAlt, "K"}, handler).error);
        t.backend->shortcuts->press(combo, ShortcutState::Pressed);
        t.backend->shortcuts->press(combo, ShortcutState::Released);
        t.backend->shortcuts->press({kControl | kAlt, "K"}, ShortcutState::Pressed);
        return out;
    });
    EXPECT_EQ(errors, (std::vector<std::string>{"", "Super+Shift+N is already registered", "held by another client"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"Super+Shift+N down", "Super+Shift+N up"}));
    EXPECT_TRUE(t.on_main([&] { return service->is_registered(combo); }));
    EXPECT_FALSE(t.on_main([&] { return service->is_registered({kControl | kAlt, "K"}); }));

    struct Bare : HeadlessBackend {
        std::unique_ptr<GlobalShortcutPlatform> create_global_shortcut_platform(App&) override { return nullptr; }
    };
    auto bare = with_shortcuts().build(two_windows(), std::make_shared<Bare>());
    EXPECT_EQ(bare->service<GlobalShortcutService>()->register_shortcut(combo, handler).error,
              "global shortcuts are not available on this platform");
}

}  // namespace
}  // namespace framework

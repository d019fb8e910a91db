/*
 * Checks the application menu, the tray, the global shortcut, the setup hook and the open-note
 * panel on a test backend that records what the app asks of it. The usual pattern is to build an
 * app, clear what setup recorded, deliver an id or key press on the main thread, then compare the
 * window steps with the events collected by Events. Backend and window state is read through
 * on_main, so it is not touched from the test thread while the main thread uses it. Failures are
 * injected through the backend's and window's fail_ fields.
 */
#include "menu/menu.hpp"
#include "menu/open_note.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace shell {
namespace {

using framework::MenuItem;
using framework::ShortcutState;
using framework::WindowEvent;
using framework::WindowEventKind;

// One line per item: "title/" for submenus, "---" for separators, "id \"text\" key" for custom
// items and "[name] \"text\" key" for predefined ones.
void describe(const std::vector<MenuItem>& items, const std::string& indent, std::vector<std::string>& out) {
    // A submenu writes its own line first and then its children with two more spaces, so the flat
    // list keeps both order and nesting. The key text brings its own leading space and is empty
    // without an accelerator, so such items end right after the closing quote.
    for (const auto& item : items) {
        std::string key = item.accelerator ? " " + *item.accelerator : "";
        switch (item.kind) {
        case MenuItem::Kind::Submenu:
            out.push_back(indent + item.text + "/");
            describe(item.items, indent + "  ", out);
            break;
        case MenuItem::Kind::Separator: out.push_back(indent + "---"); break;
        case MenuItem::Kind::Custom: out.push_back(indent + item.id + " \"" + item.text + "\"" + key); break;
        case MenuItem::Kind::Predefined:
            out.push_back(indent + "[" + framework::predefined_name(item.predefined) + "] \"" + item.text + "\"" + key);
            break;
        }
    }
}

std::vector<std::string> describe(const framework::Menu& menu) {
    std::vector<std::string> out;
    describe(menu.items, "", out);
    return out;
}

TEST(AppMenu, HoldsTheSixSubmenusWithTheirItemsIdsAndKeys) {
    auto t = testing::make_shell_app();
    // The menu is fetched on the main thread and then examined on the test thread.
    auto menu = t->on_main([&] { return t->backend->menus->menu; });
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(describe(*menu), (std::vector<std::string>{
                                   "Wexly/",
                                   "  [about] \"About Wexly\"",
                                   "  check-for-updates \"Check for Updates\u2026\"",
                                   "  ---",
                                   "  [hide] \"Hide Wexly\" CmdOrCtrl+H",
                                   "  [hide-others] \"Hide Others\" CmdOrCtrl+Alt+H",
                                   "  [show-all] \"Show All\"",
                                   "  ---",
                                   "  [quit] \"Quit Wexly\" CmdOrCtrl+Q",
                                   "File/",
                                   "  menu:new-note \"New Note\" CmdOrCtrl+N",
                                   "  menu:quick-capture \"Quick Capture\" CmdOrCtrl+Shift+N",
                                   "  ---",
                                   "  menu:open-note \"Open Note\u2026\" CmdOrCtrl+O",
                                   "  ---",
                                   "  [close-window] \"Close Window\" CmdOrCtrl+W",
                                   "Edit/",
                                   "  [undo] \"Undo\" CmdOrCtrl+Z",
                                   "  [redo] \"Redo\" CmdOrCtrl+Shift+Z",
                                   "  ---",
                                   "  [cut] \"Cut\" CmdOrCtrl+X",
                                   "  [copy] \"Copy\" CmdOrCtrl+C",
                                   "  [paste] \"Paste\" CmdOrCtrl+V",
                                   "  [select-all] \"Select All\" CmdOrCtrl+A",
                                   "View/",
                                   "  [fullscreen] \"Toggle Full Screen\" F11",
                                   "Window/",
                                   "  [minimize] \"Minimize\" CmdOrCtrl+M",
                                   "  [maximize] \"Zoom\"",
                                   "  ---",
                                   "  [close-window] \"Close Window\" CmdOrCtrl+W",
                                   "Help/",
                                   "  menu:help \"Wexly Documentation\" CmdOrCtrl+?",
                               }));
    // The first item of the first submenu is the "About" entry in the list above, and it carries
    // the details shown in the about panel.
    const auto& about = menu->items[0].items[0].about;
    EXPECT_EQ(about.name, "Wexly");
    EXPECT_EQ(about.version, "0.4.1");
    EXPECT_EQ(about.website, t->app->config().package.website);
    EXPECT_EQ(about.website_label, t->app->config().package.website_label);
    // Stops the test here if either value is absent, because the next two checks dereference both.
    // The label must be a part of the address itself.
    ASSERT_TRUE(about.website && about.website_label);
    EXPECT_EQ(about.website->rfind("https://", 0), 0u);
    EXPECT_NE(about.website->find(*about.website_label), std::string::npos);
}

TEST(Setup, InstallsChromeShortcutTrayAndPolicyAroundShowingTheWindow) {
    auto t = testing::make_shell_app();
    auto w = t->app->get_window("main");
    EXPECT_TRUE(w->titlebar_transparent());
    ASSERT_TRUE(w->toolbar().has_value());
    EXPECT_EQ(w->toolbar()->identifier, "to.wexly.main-toolbar");
    auto [ops, visible] = t->on_main([&] { return std::pair{t->window()->operations, t->window()->visible}; });
    // A single "show" means that setup neither focuses nor unminimizes the window.
    EXPECT_EQ(ops, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(visible);
    auto [policies, trays, grabbed] = t->on_main([&] {
        return std::tuple{t->backend->menus->policies, t->backend->menus->trays, t->backend->shortcuts->grabbed};
    });
    // The policy is set twice with the same value. The first time comes before the main window is
    // looked up, as the test without a window shows: there only one is recorded.
    EXPECT_EQ(policies, (std::vector<framework::ActivationPolicy>{framework::ActivationPolicy::Regular,
                                                                  framework::ActivationPolicy::Regular}));
    EXPECT_EQ(grabbed, (std::vector<framework::Shortcut>{{framework::kSuper | framework::kShift, "N"}}));
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].id, "wexly-tray");
    EXPECT_EQ(trays[0].tooltip, "Wexly");
    EXPECT_FALSE(trays[0].icon.has_value()) << "the application has no default window icon";
    EXPECT_EQ(describe(trays[0].menu), (std::vector<std::string>{"tray:show \"Show Wexly\"",
                                                                 "tray:capture \"Quick Capture\"", "---",
                                                                 "tray:quit \"Quit Wexly\""}));
}

TEST(Setup, ListensToTheDeepLinkServiceEvent) {
    auto t = testing::make_shell_app();
    std::vector<framework::json> links;
    t->app->listen("wexly://deep-link", [&](const framework::json& p) { links.push_back(p); });
    t->on_main([&] {
        // Hidden first, so that the visibility checked at the end can only come from the link
        // being handled.
        t->window()->visible = false;
        // The service sends a list of addresses, and the app passes one on as an object with a
        // "url" field. The test checks straight afterwards without waiting, so the forwarding must
        // be done by the time on_main returns.
        return t->app->emit("deep-link://new-url", framework::json::array({"wexly://callback?code=7"}));
    });
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["url"], "wexly://callback?code=7");
    EXPECT_TRUE(t->on_main([&] { return t->window()->visible; }));
}

// Collects the four payload-less events as native listeners see them.
struct Events {
    explicit Events(framework::App& app) {
        for (const char* name : {EVENT_MENU_NEW_NOTE, EVENT_MENU_QUICK_CAPTURE, EVENT_MENU_HELP, EVENT_TRAY_SHOW,
                                 "files://dropped"})
            app.listen(name, [this, name](const framework::json& payload) {
                std::lock_guard lock(mutex);
                // A payload is appended to the name, so an event that should have none but carries
                // one no longer equals the expected text.
                seen.push_back(payload.is_null() ? name : std::string(name) + " " + payload.dump());
            });
    }
    // Empties the list while reading it, so each call returns only the events since the previous
    // one.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(seen, {});
    }
    // Guards seen, since listeners run on the thread that emits while the test reads from its own.
    std::mutex mutex;
    std::vector<std::string> seen;
};

TEST(MenuHandlers, EachIdMakesItsWindowStepsThenItsEvent) {
    struct Case {
        std::string id;
        std::vector<std::string> ops;
        std::vector<std::string> events;
        bool visible_after;
    };
    const std::vector<std::string> show_all = {"show", "unminimize", "set_focus"};
    // Ids match exactly, including case, so "Menu:new-note" does nothing. Help sends its event
    // without touching the window, while open-note brings the window up and sends none of the
    // collected events.
    const Case cases[] = {
        {"menu:help", {}, {"menu://help"}, false},
        {"menu:new-note", show_all, {"menu://new-note"}, true},
        {"menu:quick-capture", show_all, {"menu://quick-capture"}, true},
        {"menu:open-note", show_all, {}, true},
        {"check-for-updates", {}, {}, false},
        {"tray:capture", {"show", "set_focus"}, {"menu://quick-capture"}, true},
        {"tray:show", show_all, {"tray://show"}, true},
        {"menu:unknown", {}, {}, false},
        {"tray:unknown", {}, {}, false},
        {"Menu:new-note", {}, {}, false},
        {"", {}, {}, false},
    };
    for (const auto& c : cases) {
        // A new app for each case keeps window state and events from leaking into the next one.
        auto t = testing::make_shell_app();
        Events events(*t->app);
        auto [ops, visible, minimized] = t->on_main([&] {
            auto* w = t->window();
            // Starting both hidden and minimized makes every step leave a trace. Clearing the
            // operations removes the "show" recorded during setup.
            w->visible = false;
            w->minimized = true;
            w->operations.clear();
            t->app->menus().deliver({c.id});  // both application-wide handlers see it
            return std::tuple{w->operations, w->visible, w->minimized};
        });
        // Lets queued tasks finish before the events are compared, so a late one cannot be missed
        // or slip past an empty expectation.
        t->app->drain_tasks();
        EXPECT_EQ(ops, c.ops) << c.id;
        EXPECT_EQ(events.take(), c.events) << c.id;
        EXPECT_EQ(visible, c.visible_after) << c.id;
        // The window stays minimized if no step ran or if the id was "tray:capture". For
        // "tray:show" both parts are false, so it must have been restored.
        EXPECT_EQ(minimized, c.id == "tray:capture" || !c.visible_after) << c.id << ": only tray capture skips unminimise";
    }
}

TEST(MenuHandlers, FailedWindowStepsAndAMissingWindowDoNotStopTheEvent) {
    auto t = testing::make_shell_app();
    Events events(*t->app);
    auto ops = t->on_main([&] {
        auto* w = t->window();
        w->operations.clear();
        // Both steps are made to fail, yet all three are recorded and the event still goes out:
        // each failure is passed over and the next step is tried.
        w->fail_show = "show failed";
        w->fail_unminimize = "unminimize failed";
        t->app->menus().deliver({"menu:new-note"});
        return w->operations;
    });
    EXPECT_EQ(ops, (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_EQ(events.take(), (std::vector<std::string>{"menu://new-note"}));

    // The same handlers are called directly on an app without a window. Seven calls give six
    // events, because open-note has none to send; the three "quick-capture" entries come from the
    // menu, the tray and the shortcut in that order.
    auto bare = testing::make_shell_app(false);
    Events bare_events(*bare->app);
    bare->on_main([&] {
        for (const char* id : {"menu:help", "menu:new-note", "menu:quick-capture", "menu:open-note"})
            on_menu_event(*bare->app, {id});
        for (const char* id : {"tray:capture", "tray:show"}) on_tray_menu_event(*bare->app, {id});
        on_quick_capture_shortcut(*bare->app, quick_capture_shortcut(), {ShortcutState::Pressed});
        return 0;
    });
    EXPECT_EQ(bare_events.take(), (std::vector<std::string>{"menu://help", "menu://new-note", "menu://quick-capture",
                                                            "menu://quick-capture", "tray://show",
                                                            "menu://quick-capture"}));
}

TEST(QuickCaptureShortcut, ActsOnThePressOnly) {
    auto t = testing::make_shell_app();
    Events events(*t->app);
    // Hides the window and clears its record before each key change, so the returned steps belong
    // to that change alone.
    auto press = [&](ShortcutState state) {
        return t->on_main([&] {
            auto* w = t->window();
            w->visible = false;
            w->operations.clear();
            t->backend->shortcuts->press(quick_capture_shortcut(), state);
            return w->operations;
        });
    };
    // One keystroke reports both a press and a release. Acting on the release too would run the
    // capture twice.
    EXPECT_TRUE(press(ShortcutState::Released).empty());
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(press(ShortcutState::Pressed), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
    EXPECT_EQ(events.take(), (std::vector<std::string>{"menu://quick-capture"}));
}

TEST(Quit, TrayQuitAndTheMenuQuitEndWithCodeZero) {
    auto tray = testing::make_shell_app();
    // The tray's quit is an ordinary id handled by the app, while the menu's quit below is a
    // predefined item performed by the framework. Both must end with the same exit code.
    tray->on_main([&] { return tray->app->menus().deliver({"tray:quit"}), 0; });
    EXPECT_EQ(tray->wait_exit(), 0);

    auto menu = testing::make_shell_app();
    menu->on_main([&] { return menu->app->menus().perform(framework::PredefinedItem::Quit, nullptr), 0; });
    EXPECT_EQ(menu->wait_exit(), 0);
}

TEST(MainWindow, CloseHidesAndTheMenuOrTrayBringsItBack) {
    for (const char* id : {"tray:show", "tray:capture", "menu:new-note", "menu:quick-capture"}) {
        auto t = testing::make_shell_app();
        auto w = t->app->get_window("main");
        auto [hidden, back] = t->on_main([&] {
            w->deliver_event(WindowEvent{WindowEventKind::CloseRequested});
            // Hidden but not closed: the window must survive the close request, or the ids
            // delivered next would have nothing to bring back.
            bool hidden = !t->window()->visible && !t->window()->closed;
            t->app->menus().deliver({id});
            // Being visible is not enough; the window must also have the focus. "tray:capture"
            // passes without an unminimize step because closing hides the window and does not
            // minimize it.
            return std::pair{hidden, t->window()->visible && t->window()->focused};
        });
        EXPECT_TRUE(hidden) << id;
        EXPECT_TRUE(back) << id;
    }
}

// A shell application whose setup hook is run by the test, after failures were injected.
std::unique_ptr<framework::TestApp> app_without_setup(bool with_window = true) {
    auto builder = make_builder(std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt));
    // Replaces the hook set by make_builder with an empty one, so building the app does not run
    // setup. The test can then inject a failure and call setup_app itself.
    builder.setup({});
    auto config = bundle::build_app_context();
    // With no window configured, the later lookup of "main" fails.
    if (!with_window) config.windows.clear();
    return std::make_unique<framework::TestApp>(std::move(builder), std::move(config));
}

TEST(Setup, FailuresEndTheHookOrWriteTheirLine) {
    struct Case {
        std::string name;
        std::function<void(framework::TestApp&)> inject;
        std::string error;
        std::string stderr_text;
        bool shown, tray;
    };
    // The last two fields show how far the hook got. A refused menu or a failed show ends it
    // before the tray exists, and a tray failure ends it with the window already shown. A shortcut
    // that cannot be grabbed only writes a line, and setup goes on to the tray.
    const Case cases[] = {
        {"menu", [](auto& t) { t.backend->menus->fail_set_menu = "menu bar refused"; }, "menu bar refused", "", false,
         false},
        {"show", [](auto& t) { t.window()->fail_show = "cannot map"; }, "cannot map", "", false, false},
        {"shortcut", [](auto& t) { t.backend->shortcuts->fail_grab = "held by another client"; }, "",
         "wexly-desktop: failed to register Cmd+Shift+N: held by another client\n", true, true},
        {"tray", [](auto& t) { t.backend->menus->fail_tray = "no tray"; }, "no tray", "", true, false},
    };
    for (const auto& c : cases) {
        auto t = app_without_setup();
        ::testing::internal::CaptureStderr();
        // Injection and hook run in one call on the main thread, so nothing else can run there
        // between them. The app was built before the capture began, so only output from this step
        // is compared.
        auto st = t->on_main([&] {
            c.inject(*t);
            return setup_app(*t->app);
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text) << c.name;
        EXPECT_EQ(st.error, c.error) << c.name;
        EXPECT_EQ(t->on_main([&] { return t->window()->visible; }), c.shown) << c.name;
        EXPECT_EQ(t->on_main([&] { return t->backend->menus->trays.size(); }), c.tray ? 1u : 0u) << c.name;
    }

    // Without the window "main": the menu is in place, then the hook fails.
    auto t = app_without_setup(false);
    auto st = t->on_main([&] { return setup_app(*t->app); });
    EXPECT_EQ(st.error, "window not found");
    EXPECT_TRUE(t->app->menus().application_menu().has_value());
    // One policy and not two: the hook stopped at the missing window, before the second was set.
    EXPECT_EQ(t->on_main([&] { return t->backend->menus->policies.size(); }), 1u);
}

TEST(Setup, AFailedHookStopsStartUpWithTheFatalLine) {
    // This style starts the test program afresh for the child process instead of only forking it,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the hook is left in place, so constructing the app runs it. The child must exit with
    // code 1 and write the given text to stderr.
    EXPECT_EXIT(
        {
            auto builder = make_builder(std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt));
            auto config = bundle::build_app_context();
            config.windows.clear();
            framework::TestApp t(std::move(builder), std::move(config));
        },
        ::testing::ExitedWithCode(1), "Failed to setup app: window not found");
}

TEST(OpenNote, TheMenuOpensThePanelWithoutWaitingAndACancelDoesNothing) {
    auto t = testing::make_shell_app();
    Events events(*t->app);
    // Were the handler to wait for an answer, this call would not return, since the panel is
    // answered only further down.
    t->on_main([&] { return t->app->menus().deliver({"menu:open-note"}), 0; });
    // The panel is opened from the main-thread queue, after the handler returned.
    auto shown = t->on_main([&] { return t->backend->file_dialogs->shown; });
    ASSERT_EQ(shown.size(), 1u);
    const auto& o = shown[0];
    EXPECT_EQ(o.title, "Open Note");
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(o.filters[0].name, "Notes");
    EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"md", "markdown", "txt", "json", "wexly"}));
    EXPECT_TRUE(o.multiple);
    EXPECT_FALSE(o.pick_folders);
    EXPECT_FALSE(o.directory.has_value());
    EXPECT_FALSE(o.file_name.has_value());
    EXPECT_TRUE(t->on_main([&] { return t->backend->file_dialogs->answer(std::nullopt); }));
    EXPECT_TRUE(events.take().empty());

    // A panel that cannot be shown is ignored.
    t->on_main([&] {
        t->backend->file_dialogs->fail_show = "no portal";
        return t->app->menus().deliver({"menu:open-note"}), 0;
    });
    // False shows that no panel is waiting: the failed one was never opened, and the handler
    // returned normally all the same.
    EXPECT_FALSE(t->on_main([&] { return t->backend->file_dialogs->answer(std::nullopt); }));
}

TEST(OpenNote, PickedFilesGoToTheImportInOneCall) {
    struct Case {
        framework::OpenDialogAnswer answer;
        // One inner list for each call of the import, holding its paths, so several picked files
        // must appear together in a single inner list.
        std::vector<std::vector<std::string>> calls;
    };
    using framework::PickedFile;
    // A cancel and an empty choice lead to no call at all. An entry without a local path, such as
    // the sftp one, is left out while its neighbours are kept; if nothing remains, the import is
    // not called.
    const Case cases[] = {
        {std::nullopt, {}},
        {std::vector<PickedFile>{}, {}},
        {std::vector<PickedFile>{{"/n/a.md", "file:///n/a.md"}, {"/n/b.txt", "file:///n/b.txt"},
                                 {"/n/c.json", "file:///n/c.json"}},
         {{"/n/a.md", "/n/b.txt", "/n/c.json"}}},
        {std::vector<PickedFile>{{std::nullopt, "sftp://host/x.md"}, {"/n/b.md", "file:///n/b.md"}}, {{"/n/b.md"}}},
        {std::vector<PickedFile>{{std::nullopt, "sftp://host/x.md"}}, {}},
    };
    auto t = testing::make_shell_app();
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> calls;
        // The import is passed in as a function, and this one only records its paths. The files
        // named in the cases therefore need not exist.
        on_open_note_picked(*t->app, c.answer, [&](framework::App&, std::vector<std::filesystem::path> paths) {
            std::vector<std::string> call;
            for (auto& p : paths) call.push_back(p.string());
            calls.push_back(call);
        });
        EXPECT_EQ(calls, c.calls);
    }

}

}  // namespace
}  // namespace shell

#include "menu.hpp"

#include "bundle/context.hpp"
#include "lib/main_window.hpp"
#include "open_note.hpp"
#include "updater/menu_update_check.hpp"

namespace shell {

using framework::MenuItem;
using framework::PredefinedItem;

framework::Shortcut quick_capture_shortcut() { return {framework::kSuper | framework::kShift, "N"}; }

framework::AboutMetadata about_metadata(const framework::App& app) {
    framework::AboutMetadata about;
    about.name = kAppName;
    about.version = bundle::kVersion;
    about.website = app.config().package.website;
    about.website_label = app.config().package.website_label;
    return about;
}

framework::Menu build_app_menu(const framework::App& app) {
    auto standard = [](PredefinedItem item) { return MenuItem::standard(item, kAppName); };
    auto sep = MenuItem::separator;
    // Services has no meaning on this platform and is left out of the "Wexly" submenu.
    auto wexly = MenuItem::submenu(
        "Wexly", {MenuItem::about_item(kAppName, about_metadata(app)),
                  MenuItem::custom("check-for-updates", "Check for Updates\u2026"), sep(),
                  standard(PredefinedItem::Hide), standard(PredefinedItem::HideOthers),
                  standard(PredefinedItem::ShowAll), sep(), standard(PredefinedItem::Quit)});
    auto file = MenuItem::submenu(
        "File", {MenuItem::custom("menu:new-note", "New Note", "CmdOrCtrl+N"),
                 MenuItem::custom("menu:quick-capture", "Quick Capture", "CmdOrCtrl+Shift+N"), sep(),
                 MenuItem::custom("menu:open-note", "Open Note\u2026", "CmdOrCtrl+O"), sep(),
                 standard(PredefinedItem::CloseWindow)});
    auto edit = MenuItem::submenu(
        "Edit", {standard(PredefinedItem::Undo), standard(PredefinedItem::Redo), sep(), standard(PredefinedItem::Cut),
                 standard(PredefinedItem::Copy), standard(PredefinedItem::Paste), standard(PredefinedItem::SelectAll)});
    auto view = MenuItem::submenu("View", {standard(PredefinedItem::Fullscreen)});
    auto window = MenuItem::submenu("Window", {standard(PredefinedItem::Minimize), standard(PredefinedItem::Maximize),
                                               sep(), standard(PredefinedItem::CloseWindow)});
    auto help = MenuItem::submenu("Help", {MenuItem::custom("menu:help", "Wexly Documentation", "CmdOrCtrl+?")});
    return framework::Menu{{wexly, file, edit, view, window, help}};
}

framework::Menu build_tray_menu() {
    return framework::Menu{{MenuItem::custom("tray:show", "Show Wexly"), MenuItem::custom("tray:capture", "Quick Capture"),
                            MenuItem::separator(), MenuItem::custom("tray:quit", "Quit Wexly")}};
}

void show_main_window(framework::App& app) {
    auto window = main_window(app);
    if (!window) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

void on_menu_event(framework::App& app, const framework::MenuEvent& event) {
    const std::string& id = event.id;
    if (id == "menu:help") {
        (void)app.emit(EVENT_MENU_HELP);
    } else if (id == "menu:new-note") {
        show_main_window(app);
        (void)app.emit(EVENT_MENU_NEW_NOTE);
    } else if (id == "menu:quick-capture") {
        show_main_window(app);
        (void)app.emit(EVENT_MENU_QUICK_CAPTURE);
    } else if (id == "menu:open-note") {
        show_main_window(app);
        open_note_dialog(app);
    } else if (id == "check-for-updates") {
        spawn_menu_update_check(app);
    }
}

void on_tray_menu_event(framework::App& app, const framework::MenuEvent& event) {
    const std::string& id = event.id;
    if (id == "tray:capture") {
        if (auto window = main_window(app)) {
            (void)window->show();
            (void)window->set_focus();
        }
        (void)app.emit(EVENT_MENU_QUICK_CAPTURE);
    } else if (id == "tray:show") {
        show_main_window(app);
        (void)app.emit(EVENT_TRAY_SHOW);
    } else if (id == "tray:quit") {
        app.exit(0);
    }
}

void on_quick_capture_shortcut(framework::App& app, const framework::Shortcut&, const framework::ShortcutEvent& event) {
    if (event.state != framework::ShortcutState::Pressed) return;
    show_main_window(app);
    (void)app.emit(EVENT_MENU_QUICK_CAPTURE);
}

}  // namespace shell

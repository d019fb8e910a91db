#include "deep_link/deep_link.hpp"
#include "file_import/file_import.hpp"
#include "framework/services/deep_link.hpp"
#include "main_window.hpp"
#include "menu/menu.hpp"
#include "run.hpp"
#include "window/chrome.hpp"

#include <cstdio>

namespace shell {

// Runs once on the main thread when the loop is ready and the hidden window "main" exists. The steps
// before a failure keep their effect; the framework ends the program on a failure.
framework::Status setup_app(framework::App& app) {
    auto& menus = app.menus();
    if (auto st = menus.set_application_menu(build_app_menu(app)); !st.ok()) return st;
    menus.on_menu_event(on_menu_event);
    menus.set_activation_policy(framework::ActivationPolicy::Regular);

    auto window = main_window(app);
    if (!window) return framework::Status::failure("window not found");
    if (window->has_native_handle()) window->set_titlebar_transparent(true);
    else std::fprintf(stderr, "[window] ns_window() returned null; skipping title-bar tweak\n");
    apply_macos_toolbar(*window, true);
    if (auto st = window->show(); !st.ok()) return st;
    window->on_window_event(on_main_window_event);

    auto* shortcuts = app.service<framework::GlobalShortcutService>();
    framework::Status grabbed = shortcuts ? shortcuts->register_shortcut(quick_capture_shortcut(), on_quick_capture_shortcut)
                                          : framework::Status::failure("the global-shortcut service is not registered");
    if (!grabbed.ok()) std::fprintf(stderr, "wexly-desktop: failed to register Cmd+Shift+N: %s\n", grabbed.error.c_str());

    app.listen(framework::EVENT_DEEP_LINK_NEW_URL,
               [&app](const framework::json& urls) { on_deep_link_urls(app, urls); });

    framework::TrayConfig tray;
    tray.id = kTrayId;
    tray.tooltip = kTrayTooltip;
    tray.menu = build_tray_menu();
    tray.on_menu_event = on_tray_menu_event;
    if (auto st = menus.create_tray(std::move(tray)); !st.ok()) return st;

    if (auto st = register_file_drop_handler(app); !st.ok()) return st;

    menus.set_activation_policy(framework::ActivationPolicy::Regular);
    return framework::Status::success();
}

}  // namespace shell

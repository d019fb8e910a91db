#pragma once
// The application menu, the tray icon and the quick-capture shortcut, with the handlers that turn
// their activations into window steps and events for the page.

#include "framework/app.hpp"
#include "framework/services/global_shortcut.hpp"

#include <filesystem>
#include <vector>

namespace shell {

inline constexpr const char* EVENT_MENU_NEW_NOTE = "menu://new-note";
inline constexpr const char* EVENT_MENU_QUICK_CAPTURE = "menu://quick-capture";
inline constexpr const char* EVENT_MENU_HELP = "menu://help";
inline constexpr const char* EVENT_TRAY_SHOW = "tray://show";

inline constexpr const char* kAppName = "Wexly";
inline constexpr const char* kTrayId = "wexly-tray";
inline constexpr const char* kTrayTooltip = "Wexly";

// Super+Shift+N: the quick-capture key combination outside the application.
framework::Shortcut quick_capture_shortcut();

// The About metadata: name, version and the build's website with its label.
framework::AboutMetadata about_metadata(const framework::App& app);

// The six submenus "Wexly", "File", "Edit", "View", "Window", "Help" with their items.
framework::Menu build_app_menu(const framework::App& app);

// Show Wexly, Quick Capture, separator, Quit Wexly.
framework::Menu build_tray_menu();

// Shows, unminimises and focuses the window "main", each step's failure ignored; does nothing when
// there is no such window. Main thread.
void show_main_window(framework::App& app);

// Application-wide menu handlers; each acts only on its own ids. Main thread.
void on_menu_event(framework::App& app, const framework::MenuEvent& event);
void on_tray_menu_event(framework::App& app, const framework::MenuEvent& event);

// Acts on the press only. Main thread.
void on_quick_capture_shortcut(framework::App& app, const framework::Shortcut& shortcut,
                               const framework::ShortcutEvent& event);

}  // namespace shell

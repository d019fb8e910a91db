#include "gtk_menus.hpp"

#include "framework/app.hpp"
#include "framework/process.hpp"

#include <libayatana-appindicator/app-indicator.h>

namespace framework::gtk {

namespace {
// Shown when the application has no icon of its own.
const char* kFallbackIcon = "accessories-text-editor";
}  // namespace

Status GtkMenus::create_tray(App& app, const TrayConfig& tray) {
    // Without an image of its own the tray shows the application's icon, by its name in the icon
    // folder beside the program (the status-area host looks it up there).
    const auto& icons = app.config().bundle.icons;
    std::string name = tray.icon ? *tray.icon
                       : icons.empty() ? kFallbackIcon
                                       : std::filesystem::path(icons.front()).stem().string();
    AppIndicator* indicator = app_indicator_new(tray.id.c_str(), name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return Status::failure("the tray icon could not be created");
    if (!tray.icon && !icons.empty())
        app_indicator_set_icon_theme_path(indicator, (program_path().parent_path() / "icons").c_str());
    // Status-area hosts show the title as the icon's tooltip.
    app_indicator_set_title(indicator, tray.tooltip.c_str());
    GtkWidget* menu = gtk_menu_new();
    fill_menu(app, GTK_MENU_SHELL(menu), tray.menu.items, nullptr, nullptr);
    gtk_widget_show_all(menu);
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    indicators_.push_back(indicator);
    return Status::success();
}

}  // namespace framework::gtk

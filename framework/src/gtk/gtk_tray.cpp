#include "gtk_menus.hpp"

#include "framework/app.hpp"

#include <libayatana-appindicator/app-indicator.h>

namespace framework::gtk {

namespace {
// Shown when the application has no window icon of its own.
const char* kFallbackIcon = "accessories-text-editor";
}  // namespace

Status GtkMenus::create_tray(App& app, const TrayConfig& tray) {
    AppIndicator* indicator =
        app_indicator_new(tray.id.c_str(), tray.icon ? tray.icon->c_str() : kFallbackIcon,
                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator) return Status::failure("the tray icon could not be created");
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

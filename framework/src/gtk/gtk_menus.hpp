#pragma once
// The application menu as a GTK menu bar in each window, the tray icon as an application indicator
// (StatusNotifierItem), and global key grabs on the X11 root window.

#include "framework/menu.hpp"
#include "framework/services/global_shortcut.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framework::gtk {

// An accelerator as GTK wants it: a key value and modifiers; nothing for an unknown key.
std::optional<std::pair<guint, GdkModifierType>> gtk_accelerator(const Accelerator& accelerator);

class GtkMenus : public MenuPlatform {
public:
    Status set_application_menu(App& app, const Menu& menu) override;
    Status create_tray(App& app, const TrayConfig& tray) override;
    // No dock or activation policy on this platform.
    void set_activation_policy(ActivationPolicy) override {}
    void perform(App& app, PredefinedItem item, Window* target) override;

private:
    Menu menu_;
    // Tray indicators live as long as the process.
    std::vector<void*> indicators_;
};

// Builds the GTK items of `items` into `shell` (a menu bar or a menu); custom items report to
// `app.menus()`, predefined ones act on the window `target` (may be null).
void fill_menu(App& app, GtkMenuShell* shell, const std::vector<MenuItem>& items, GtkAccelGroup* accel,
               GtkWindow* target);

std::unique_ptr<GlobalShortcutPlatform> make_x11_shortcuts();

}  // namespace framework::gtk

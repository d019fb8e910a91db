#pragma once
// The application menu, the tray icon and the activation policy. Menus are plain data: the
// application describes them, `Menus` checks them and hands them to the platform, and every
// activated custom item (of the application menu or of a tray menu) reaches every application-wide
// menu-event handler on the main thread. Predefined items act on their own and send no event.

#include "framework/expected.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace framework {

class App;
class Window;

// A key combination in the framework's syntax: modifiers and one key joined by "+", for instance
// "CmdOrCtrl+Shift+N" or "CmdOrCtrl+?". CmdOrCtrl is Control on this platform.
struct Accelerator {
    bool control = false, shift = false, alt = false, super = false;
    // The key as written: one printable character (letters upper-cased) or a key name ("F11", "Up").
    std::string key;
};

// Parses `text`, or gives an error text naming the accelerator.
Expected<Accelerator> parse_accelerator(const std::string& text);

enum class PredefinedItem {
    About, Services, Hide, HideOthers, ShowAll, Quit, CloseWindow,
    Undo, Redo, Cut, Copy, Paste, SelectAll, Fullscreen, Minimize, Maximize,
};

// Metadata of the About item; absent fields are not shown.
struct AboutMetadata {
    std::optional<std::string> name, version, website, website_label;
};

struct MenuItem {
    enum class Kind { Custom, Predefined, Separator, Submenu };
    Kind kind = Kind::Custom;
    std::string id;                           // Custom
    std::string text;                         // Custom, Submenu (its title), Predefined (the text shown)
    std::optional<std::string> accelerator;   // Custom, Predefined (framework syntax)
    bool enabled = true;
    PredefinedItem predefined = PredefinedItem::About;
    AboutMetadata about;                      // Predefined About
    std::vector<MenuItem> items;              // Submenu

    static MenuItem custom(std::string id, std::string text, std::optional<std::string> accelerator = std::nullopt);
    static MenuItem separator();
    // A predefined item with this platform's text and key; `app_name` goes into About, Hide and Quit.
    static MenuItem standard(PredefinedItem item, const std::string& app_name);
    static MenuItem about_item(const std::string& app_name, AboutMetadata metadata);
    static MenuItem submenu(std::string title, std::vector<MenuItem> items);
};

struct Menu {
    std::vector<MenuItem> items;
};

// This platform's text and key (framework syntax, or nothing) of a predefined item.
std::string predefined_text(PredefinedItem item, const std::string& app_name);
std::optional<std::string> predefined_accelerator(PredefinedItem item);
// Stable name of a predefined item ("quit", "select-all" …), for records and logs.
const char* predefined_name(PredefinedItem item);

// Checks that a menu can be built: every custom item has an id and a text, every submenu a title,
// every accelerator parses. The error names the item.
Status validate_menu(const Menu& menu);

struct MenuEvent {
    std::string id;
};
using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;

// A tray (status-area) icon with its menu. Clicking the icon opens the menu.
struct TrayConfig {
    std::string id;
    std::string tooltip;
    std::optional<std::string> icon;  // an image file; none: the application's icon
    Menu menu;
    // Installed as an application-wide menu-event handler, as the application menu's handler is.
    MenuEventHandler on_menu_event;
};

enum class ActivationPolicy { Regular, Accessory, Prohibited };

// What a platform does with menus; every call runs on the main thread.
class MenuPlatform {
public:
    virtual ~MenuPlatform() = default;
    virtual Status set_application_menu(App& app, const Menu& menu) = 0;
    virtual Status create_tray(App& app, const TrayConfig& tray) = 0;
    virtual void set_activation_policy(ActivationPolicy policy) = 0;
    // Predefined items that only the platform can perform (editing commands, full screen, About).
    // The others (Quit, Hide, Show All, Close Window, Minimize, Zoom …) are done by `Menus`.
    virtual void perform(App& app, PredefinedItem item, Window* target) = 0;
};

class Menus {
public:
    Menus(App& app, std::unique_ptr<MenuPlatform> platform);

    // Checks the menu and sets it as the application menu. Errors: the check's text, "menus are not
    // available on this platform", or the platform's. Main thread.
    Status set_application_menu(const Menu& menu);
    std::optional<Menu> application_menu() const;
    // Adds an application-wide handler; handlers run in the order they were added.
    void on_menu_event(MenuEventHandler handler);
    // Checks the tray's menu, builds the icon and adds its handler. Main thread.
    Status create_tray(TrayConfig tray);
    void set_activation_policy(ActivationPolicy policy);

    // Called by the platform (main thread) when a custom item was activated.
    void deliver(const MenuEvent& event);
    // Called by the platform (main thread) when a predefined item was activated; `target` is the
    // window it acts on (the focused one), or null.
    void perform(PredefinedItem item, Window* target);

    MenuPlatform* platform() { return platform_.get(); }

private:
    App& app_;
    std::unique_ptr<MenuPlatform> platform_;
    mutable std::mutex mutex_;
    std::optional<Menu> menu_;
    std::vector<MenuEventHandler> handlers_;
};

}  // namespace framework

/*
 * Describes menus as data, checks them, and passes them to an optional platform backend. Items
 * come from the MenuItem factories; Menus validates a whole menu or tray before the backend sees
 * it and records it only once the backend has accepted it. Menu events go back through deliver to
 * the registered handlers, while perform carries out predefined items on the application's windows
 * or leaves them to the backend. The mutex covers the stored menu and the handler list, and is not
 * held during calls to the backend or to handlers.
 */
#include "framework/menu.hpp"

#include "framework/app.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace framework {
namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> split_plus(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        // A plus sign separates only when something precedes it, so the plus key itself can be
        // written: "Ctrl++" gives "Ctrl" and "+". "Ctrl+" gives "Ctrl" and an empty last part,
        // which the parser reports as having no key.
        if (c == '+' && !current.empty()) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Pushed even when empty, so the result has at least one part and back() on it is valid.
    parts.push_back(current);
    return parts;
}

// Key names accepted besides single characters, as written in accelerators.
const std::set<std::string>& named_keys() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> k = {"Space", "Tab", "Enter", "Escape", "Backspace", "Delete", "Insert", "Home",
                                   "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Plus"};
        for (int i = 1; i <= 24; ++i) k.insert("F" + std::to_string(i));
        return k;
    }();
    return keys;
}

}  // namespace

// Reads modifiers followed by exactly one key. Letter case does not matter, repeated modifiers are
// harmless, and a key alone such as "F11" is accepted. For example, "ctrl+shift+a" sets control
// and shift, with key "A".
Expected<Accelerator> parse_accelerator(const std::string& text) {
    auto refuse = [&](const std::string& why) { return fail("invalid accelerator \"" + text + "\": " + why); };
    if (text.empty()) return refuse("empty");
    auto parts = split_plus(text);
    Accelerator acc;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string m = lower(parts[i]);
        // The combined spellings mean Control here, while plain "cmd" or "command" sets super
        // below.
        if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") acc.control = true;
        else if (m == "shift") acc.shift = true;
        else if (m == "alt" || m == "option") acc.alt = true;
        else if (m == "cmd" || m == "command" || m == "super" || m == "meta") acc.super = true;
        else return refuse("unknown modifier \"" + parts[i] + "\"");
    }
    const std::string& key = parts.back();
    if (key.empty()) return refuse("no key");
    if (key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        // A blank is not a graphic character, so the space bar has to be written as "Space".
        if (!std::isgraph(c)) return refuse("unknown key \"" + key + "\"");
        acc.key = std::string(1, static_cast<char>(std::toupper(c)));
        return acc;
    }
    // Compares without regard to case but stores the listed spelling, so "pageup" yields "PageUp"
    // and users of Accelerator see one form per key.
    for (const auto& name : named_keys())
        if (lower(name) == lower(key)) {
            acc.key = name;
            return acc;
        }
    return refuse("unknown key \"" + key + "\"");
}

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new item missing here; predefined_text works the same way.
const char* predefined_name(PredefinedItem item) {
    switch (item) {
    case PredefinedItem::About: return "about";
    case PredefinedItem::Services: return "services";
    case PredefinedItem::Hide: return "hide";
    case PredefinedItem::HideOthers: return "hide-others";
    case PredefinedItem::ShowAll: return "show-all";
    case PredefinedItem::Quit: return "quit";
    case PredefinedItem::CloseWindow: return "close-window";
    case PredefinedItem::Undo: return "undo";
    case PredefinedItem::Redo: return "redo";
    case PredefinedItem::Cut: return "cut";
    case PredefinedItem::Copy: return "copy";
    case PredefinedItem::Paste: return "paste";
    case PredefinedItem::SelectAll: return "select-all";
    case PredefinedItem::Fullscreen: return "fullscreen";
    case PredefinedItem::Minimize: return "minimize";
    case PredefinedItem::Maximize: return "maximize";
    }
    return "";
}

std::string predefined_text(PredefinedItem item, const std::string& app_name) {
    switch (item) {
    case PredefinedItem::About: return "About " + app_name;
    case PredefinedItem::Services: return "Services";
    case PredefinedItem::Hide: return "Hide " + app_name;
    case PredefinedItem::HideOthers: return "Hide Others";
    case PredefinedItem::ShowAll: return "Show All";
    case PredefinedItem::Quit: return "Quit " + app_name;
    case PredefinedItem::CloseWindow: return "Close Window";
    case PredefinedItem::Undo: return "Undo";
    case PredefinedItem::Redo: return "Redo";
    case PredefinedItem::Cut: return "Cut";
    case PredefinedItem::Copy: return "Copy";
    case PredefinedItem::Paste: return "Paste";
    case PredefinedItem::SelectAll: return "Select All";
    case PredefinedItem::Fullscreen: return "Toggle Full Screen";
    case PredefinedItem::Minimize: return "Minimize";
    case PredefinedItem::Maximize: return "Zoom";
    }
    return "";
}

// These texts must stay readable by parse_accelerator, because validate_items parses them like
// those of custom items. About, Services, ShowAll and Maximize have no shortcut.
std::optional<std::string> predefined_accelerator(PredefinedItem item) {
    // The standard keys with Command read as Control; full screen is F11 on this platform.
    switch (item) {
    case PredefinedItem::Hide: return "CmdOrCtrl+H";
    case PredefinedItem::HideOthers: return "CmdOrCtrl+Alt+H";
    case PredefinedItem::Quit: return "CmdOrCtrl+Q";
    case PredefinedItem::CloseWindow: return "CmdOrCtrl+W";
    case PredefinedItem::Undo: return "CmdOrCtrl+Z";
    case PredefinedItem::Redo: return "CmdOrCtrl+Shift+Z";
    case PredefinedItem::Cut: return "CmdOrCtrl+X";
    case PredefinedItem::Copy: return "CmdOrCtrl+C";
    case PredefinedItem::Paste: return "CmdOrCtrl+V";
    case PredefinedItem::SelectAll: return "CmdOrCtrl+A";
    case PredefinedItem::Fullscreen: return "F11";
    case PredefinedItem::Minimize: return "CmdOrCtrl+M";
    default: return std::nullopt;
    }
}

// Nothing is checked here; an empty id or text or a bad accelerator surfaces only when the menu is
// validated.
MenuItem MenuItem::custom(std::string id, std::string text, std::optional<std::string> accelerator) {
    MenuItem item;
    item.kind = Kind::Custom;
    item.id = std::move(id);
    item.text = std::move(text);
    item.accelerator = std::move(accelerator);
    return item;
}

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::Separator;
    return item;
}

MenuItem MenuItem::standard(PredefinedItem predefined, const std::string& app_name) {
    MenuItem item;
    item.kind = Kind::Predefined;
    item.predefined = predefined;
    item.text = predefined_text(predefined, app_name);
    item.accelerator = predefined_accelerator(predefined);
    return item;
}

// Starts from the standard About item, so text and kind stay the same, and adds the details to
// show.
MenuItem MenuItem::about_item(const std::string& app_name, AboutMetadata metadata) {
    MenuItem item = standard(PredefinedItem::About, app_name);
    item.about = std::move(metadata);
    return item;
}

MenuItem MenuItem::submenu(std::string title, std::vector<MenuItem> items) {
    MenuItem item;
    item.kind = Kind::Submenu;
    item.text = std::move(title);
    item.items = std::move(items);
    return item;
}

namespace {

// Walks the items depth first and returns the first problem found. Separators and predefined items
// need no id or text, an empty submenu passes, and repeated ids are not detected.
Status validate_items(const std::vector<MenuItem>& items) {
    for (const auto& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Custom:
            if (item.id.empty()) return Status::failure("menu item \"" + item.text + "\" has no id");
            if (item.text.empty()) return Status::failure("menu item \"" + item.id + "\" has no text");
            break;
        case MenuItem::Kind::Submenu:
            if (item.text.empty()) return Status::failure("submenu without a title");
            if (auto st = validate_items(item.items); !st.ok()) return st;
            break;
        default:
            break;
        }
        // Checked for whatever kind carries one, after the checks specific to the kind.
        if (item.accelerator) {
            if (auto acc = parse_accelerator(*item.accelerator); !acc) return Status::failure(acc.error());
        }
    }
    return Status::success();
}

}  // namespace

Status validate_menu(const Menu& menu) { return validate_items(menu.items); }

// `platform` may be null: setting a menu or creating a tray then fails with kNoMenus, and the
// activation policy is ignored.
Menus::Menus(App& app, std::unique_ptr<MenuPlatform> platform) : app_(app), platform_(std::move(platform)) {}

namespace {
const char* kNoMenus = "menus are not available on this platform";
}

Status Menus::set_application_menu(const Menu& menu) {
    if (auto st = validate_menu(menu); !st.ok()) return st;
    if (!platform_) return Status::failure(kNoMenus);
    // The backend is called before the lock is taken and before menu_ changes, so a refused menu
    // leaves the earlier one in place for application_menu().
    if (auto st = platform_->set_application_menu(app_, menu); !st.ok()) return st;
    std::lock_guard lock(mutex_);
    menu_ = menu;
    return Status::success();
}

std::optional<Menu> Menus::application_menu() const {
    std::lock_guard lock(mutex_);
    return menu_;
}

void Menus::on_menu_event(MenuEventHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

Status Menus::create_tray(TrayConfig tray) {
    if (tray.id.empty()) return Status::failure("tray icon without an id");
    if (auto st = validate_menu(tray.menu); !st.ok()) return st;
    if (!platform_) return Status::failure(kNoMenus);
    if (auto st = platform_->create_tray(app_, tray); !st.ok()) return st;
    // Registered only once the tray exists, so a failed creation leaves no handler behind. It
    // joins the common list and therefore also receives events from other menus; handlers have to
    // tell them apart by the event.
    if (tray.on_menu_event) on_menu_event(std::move(tray.on_menu_event));
    return Status::success();
}

void Menus::set_activation_policy(ActivationPolicy policy) {
    if (platform_) platform_->set_activation_policy(policy);
}

// Calls a copy of the list without the lock, in order of registration. A handler may thus call
// on_menu_event without a deadlock; one added that way first runs for the next event.
void Menus::deliver(const MenuEvent& event) {
    std::vector<MenuEventHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (auto& h : handlers) h(app_, event);
}

// `target` may be null, in which case the items for a single window do nothing.
void Menus::perform(PredefinedItem item, Window* target) {
    switch (item) {
    case PredefinedItem::Quit:
        app_.exit(0);
        return;
    case PredefinedItem::Hide:
        // The status is dropped, so a window that fails to hide does not stop the rest.
        for (auto& w : app_.windows()) (void)w->hide();
        return;
    case PredefinedItem::ShowAll:
        for (auto& w : app_.windows()) (void)w->show();
        return;
    // With a null target no window is spared, so they are all hidden.
    case PredefinedItem::HideOthers:
        // Other programs' windows are not ours to hide here; the application's other windows are.
        for (auto& w : app_.windows())
            if (w.get() != target) (void)w->hide();
        return;
    // A true result from deliver_event means the window stays open; close() follows only on false.
    case PredefinedItem::CloseWindow:
        // As the window's close button: the window's handlers may keep it open.
        if (target && !target->deliver_event(WindowEvent{WindowEventKind::CloseRequested})) (void)target->close();
        return;
    case PredefinedItem::Minimize:
        if (target) (void)target->minimize();
        return;
    // Toggles, so choosing the item a second time undoes the first.
    case PredefinedItem::Maximize:
        if (target) (void)target->toggle_maximize();
        return;
    case PredefinedItem::Services:
        return;
    // About, the editing items and Fullscreen end up here; without a backend they have no effect.
    default:
        if (platform_) platform_->perform(app_, item, target);
        return;
    }
}

}  // namespace framework

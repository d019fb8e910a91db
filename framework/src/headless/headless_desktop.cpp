/*
 * Stands in for the desktop in memory: menus, trays, dialogs and shortcuts are recorded instead of
 * shown. The backend hands each platform object to the caller and keeps a plain pointer to it.
 * Through that pointer a failure can be planted, the records read, a dialog answered or a shortcut
 * pressed.
 */
#include "framework/headless.hpp"

namespace framework {
namespace {

// The exchange empties the slot, so a planted failure strikes once: after "no tray" is set, the
// first create_tray fails with that text and the next succeeds.
Status take_failure(std::string& slot) {
    if (slot.empty()) return Status::success();
    return Status::failure(std::exchange(slot, {}));
}

}  // namespace

Status HeadlessMenus::set_application_menu(App&, const Menu& m) {
    if (auto st = take_failure(fail_set_menu); !st.ok()) return st;
    menu = m;
    return Status::success();
}

Status HeadlessMenus::create_tray(App&, const TrayConfig& tray) {
    if (auto st = take_failure(fail_tray); !st.ok()) return st;
    trays.push_back(tray);
    return Status::success();
}

Status HeadlessFileDialogs::show_open(App&, const OpenDialogOptions& options,
                                      std::function<void(OpenDialogAnswer)> done) {
    if (auto st = take_failure(fail_show); !st.ok()) return st;
    shown.push_back(options);
    open_.push_back(std::move(done));
    return Status::success();
}

bool HeadlessFileDialogs::answer(OpenDialogAnswer a) {
    if (open_.empty()) return false;
    auto done = std::move(open_.front());
    // Removed before the call, so a callback that shows or answers another dialog finds the queue
    // already up to date.
    open_.pop_front();
    done(std::move(a));
    return true;
}

Status HeadlessShortcuts::grab(const Shortcut& shortcut) {
    if (auto st = take_failure(fail_grab); !st.ok()) return st;
    grabbed.push_back(shortcut);
    return Status::success();
}

void HeadlessShortcuts::press(const Shortcut& shortcut, ShortcutState state) {
    for (const auto& g : grabbed)
        if (g == shortcut && on_event) {
            on_event(shortcut, state);
            // Stops at the first match, so a shortcut grabbed twice gives one event.
            return;
        }
}

std::unique_ptr<MenuPlatform> HeadlessBackend::create_menu_platform(App&) {
    auto p = std::make_unique<HeadlessMenus>();
    // Does not own the object: the pointer holds only while the caller keeps the result, and a
    // second call replaces it.
    menus = p.get();
    return p;
}

std::unique_ptr<FileDialogPlatform> HeadlessBackend::create_file_dialog_platform(App&) {
    auto p = std::make_unique<HeadlessFileDialogs>();
    file_dialogs = p.get();
    return p;
}

std::unique_ptr<GlobalShortcutPlatform> HeadlessBackend::create_global_shortcut_platform(App&) {
    auto p = std::make_unique<HeadlessShortcuts>();
    shortcuts = p.get();
    return p;
}

}  // namespace framework

/*
 * Keeps one handler for each global shortcut and calls it when the platform layer reports an
 * event. start must run first, because it creates the platform object and connects its events to
 * dispatch. The text form of a shortcut is the key that registration and dispatch share.
 */
#include "framework/services/global_shortcut.hpp"

namespace framework {

// The modifier order is fixed, so equal combinations give equal keys: Shift and Control with "K"
// give "Control+Shift+K".
std::string Shortcut::text() const {
    std::string out;
    if (modifiers & kSuper) out += "Super+";
    if (modifiers & kControl) out += "Control+";
    if (modifiers & kAlt) out += "Alt+";
    if (modifiers & kShift) out += "Shift+";
    return out + key;
}

void GlobalShortcutService::start(App& app, const json&) {
    app_ = &app;
    platform_ = app.backend().create_global_shortcut_platform(app);
    if (platform_)
        platform_->on_event = [this](const Shortcut& s, ShortcutState state) { dispatch(s, state); };
}

Status GlobalShortcutService::register_shortcut(const Shortcut& shortcut, ShortcutHandler handler) {
    if (!platform_) return Status::failure("global shortcuts are not available on this platform");
    if (handlers_.count(shortcut.text())) return Status::failure(shortcut.text() + " is already registered");
    // Grabbing comes before storing, so a refused grab leaves no handler behind.
    if (auto st = platform_->grab(shortcut); !st.ok()) return st;
    handlers_[shortcut.text()] = std::move(handler);
    return Status::success();
}

bool GlobalShortcutService::is_registered(const Shortcut& shortcut) const {
    return handlers_.count(shortcut.text()) > 0;
}

void GlobalShortcutService::dispatch(const Shortcut& shortcut, ShortcutState state) {
    auto it = handlers_.find(shortcut.text());
    if (it == handlers_.end() || !it->second) return;
    // The copy keeps the handler alive even if its own call changes the map.
    auto handler = it->second;
    handler(*app_, shortcut, ShortcutEvent{state});
}

std::unique_ptr<Service> make_global_shortcut_service() { return std::make_unique<GlobalShortcutService>(); }

}  // namespace framework

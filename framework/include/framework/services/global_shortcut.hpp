#pragma once
// The "global-shortcut" service: system-wide key combinations that reach the application while
// another application has the keyboard focus. It offers no page commands on this platform; the
// shell registers its shortcuts natively.

#include "framework/app.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace framework {

enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

struct Shortcut {
    unsigned modifiers = 0;  // Modifier bits
    std::string key;         // one upper-case letter or digit ("N")
    // "Super+Shift+N": modifiers in the order Super, Control, Alt, Shift, then the key.
    std::string text() const;
    bool operator<(const Shortcut& o) const { return text() < o.text(); }
    bool operator==(const Shortcut& o) const { return modifiers == o.modifiers && key == o.key; }
};

enum class ShortcutState { Pressed, Released };
struct ShortcutEvent {
    ShortcutState state;
};
using ShortcutHandler = std::function<void(App&, const Shortcut&, const ShortcutEvent&)>;

// What a platform does: take a key combination for this application alone and report its presses
// and releases. Main thread.
class GlobalShortcutPlatform {
public:
    virtual ~GlobalShortcutPlatform() = default;
    // Takes the combination; fails with a text when it cannot be had (held by another client, no
    // such facility in this session).
    virtual Status grab(const Shortcut& shortcut) = 0;
    // Where the platform reports presses and releases (main thread).
    std::function<void(const Shortcut&, ShortcutState)> on_event;
};

class GlobalShortcutService : public Service {
public:
    std::string name() const override { return "global-shortcut"; }
    void start(App& app, const json& settings) override;

    // Registers `shortcut` with its handler; the handler runs on the main thread for each press and
    // release. Errors: "global shortcuts are not available on this platform", "<text> is already
    // registered", or the platform's text. Main thread.
    Status register_shortcut(const Shortcut& shortcut, ShortcutHandler handler);
    bool is_registered(const Shortcut& shortcut) const;

private:
    void dispatch(const Shortcut& shortcut, ShortcutState state);

    App* app_ = nullptr;
    std::unique_ptr<GlobalShortcutPlatform> platform_;
    std::map<std::string, ShortcutHandler> handlers_;  // by Shortcut::text()
};

std::unique_ptr<Service> make_global_shortcut_service();

}  // namespace framework

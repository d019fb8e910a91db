/*
 * Registers system-wide keyboard shortcuts by grabbing keys on the X11 root window and reports
 * their presses and releases through on_event. The first grab opens a separate X connection and
 * attaches its descriptor to the GLib main loop; each successful grab is then remembered in a
 * list. When the descriptor becomes readable, the queued events are matched against that list.
 * Xlib reports errors through a process-wide handler, so a grab swaps that handler for the length
 * of its calls and keeps the result in file-level variables.
 */
#include "gtk_menus.hpp"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Xlib's macro would replace the framework's type.
#undef Status

#include <cctype>

namespace framework::gtk {
namespace {

// Lock keys that must not stop a combination from matching.
const unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Errors of the grab calls are collected here while they are checked (main thread only).
Display* g_checked_display = nullptr;
int g_grab_error = 0;
XErrorHandler g_previous_handler = nullptr;

// Keeps the first error on the checked connection, since later ones tend to repeat it for the
// other lock combinations. Errors of other connections, such as GDK's, go to the handler that was
// there before.
int on_x_error(Display* display, XErrorEvent* error) {
    if (display == g_checked_display) {
        if (!g_grab_error) g_grab_error = error->error_code;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, error) : 0;
}

unsigned x_modifiers(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & kShift) mask |= ShiftMask;
    if (modifiers & kControl) mask |= ControlMask;
    if (modifiers & kAlt) mask |= Mod1Mask;
    if (modifiers & kSuper) mask |= Mod4Mask;
    return mask;
}

// Key grabs on the root window over a display connection of their own, read from the main loop.
class X11Shortcuts : public GlobalShortcutPlatform {
public:
    ~X11Shortcuts() override {
        // The source watches the connection's descriptor, so it is removed before closing the
        // display makes that descriptor invalid.
        if (source_) g_source_remove(source_);
        if (display_) XCloseDisplay(display_);
    }

    Status grab(const Shortcut& shortcut) override {
        if (auto st = open(); !st.ok()) return st;
        std::string name(1, static_cast<char>(std::tolower(static_cast<unsigned char>(shortcut.key.empty() ? ' ' : shortcut.key[0]))));
        // Names longer than one character aren't looked up and end in the failure below.
        KeySym sym = shortcut.key.size() == 1 ? XStringToKeysym(name.c_str()) : NoSymbol;
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        if (!code) return Status::failure("no key for " + shortcut.text() + " on this keyboard");
        unsigned mask = x_modifiers(shortcut.modifiers);
        ::Window root = DefaultRootWindow(display_);

        g_checked_display = display_;
        g_grab_error = 0;
        g_previous_handler = XSetErrorHandler(on_x_error);
        // X matches modifiers exactly, so each shortcut takes four grabs: Control+K is grabbed
        // plain, with Caps Lock, with Mod2, and with both.
        for (unsigned extra : kLockCombos) XGrabKey(display_, code, mask | extra, root, False, GrabModeAsync, GrabModeAsync);
        // Grab errors come back asynchronously. The sync waits until the server has handled the
        // requests, so g_grab_error is final when it is read.
        XSync(display_, False);
        int error = g_grab_error;
        if (error)
            for (unsigned extra : kLockCombos) XUngrabKey(display_, code, mask | extra, root);
        // Errors from the ungrab calls must also arrive before the previous handler is restored.
        XSync(display_, False);
        XSetErrorHandler(g_previous_handler);
        g_checked_display = nullptr;

        if (error == BadAccess) return Status::failure(shortcut.text() + " is already grabbed by another client");
        if (error) {
            char text[256] = {};
            XGetErrorText(display_, error, text, sizeof text);
            return Status::failure(std::string("the key grab failed: ") + text);
        }
        grabs_.push_back({shortcut, code, mask, false});
        return Status::success();
    }

private:
    struct Grab {
        Shortcut shortcut;
        KeyCode code;
        unsigned mask;
        // True between a reported press and its release.
        bool down;
    };

    Status open() {
        if (display_) return Status::success();
        GdkDisplay* gdk = gdk_display_get_default();
        if (!gdk || !GDK_IS_X11_DISPLAY(gdk))
            return Status::failure("global shortcuts need an X11 session; this session does not use X11");
        display_ = XOpenDisplay(gdk_display_get_name(gdk));
        if (!display_) return Status::failure("cannot open the X display");
        // Held keys repeat presses without releases in between.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        // The raw pointer to this object stays with the source until the destructor removes it.
        source_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN, on_readable, this);
        return Status::success();
    }

    static gboolean on_readable(gint, GIOCondition, gpointer self) {
        static_cast<X11Shortcuts*>(self)->read_events();
        return G_SOURCE_CONTINUE;
    }

    void read_events() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            unsigned state = event.xkey.state & ~(LockMask | Mod2Mask);
            for (auto& g : grabs_) {
                if (g.code != event.xkey.keycode) continue;
                bool press = event.type == KeyPress;
                // Modifiers are compared for presses only. If Control is let go before K, the
                // release of K arrives without Control and must still end the shortcut.
                if (press && (state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) != g.mask) continue;
                if (press == g.down) continue;  // a repeat while held, or a release of a press we did not see
                g.down = press;
                if (on_event) on_event(g.shortcut, press ? ShortcutState::Pressed : ShortcutState::Released);
            }
        }
    }

    Display* display_ = nullptr;
    guint source_ = 0;
    std::vector<Grab> grabs_;
};

}  // namespace

std::unique_ptr<GlobalShortcutPlatform> make_x11_shortcuts() { return std::make_unique<X11Shortcuts>(); }

}  // namespace framework::gtk

#pragma once
// A window of the application with its web view. Operations may be called from any thread: on the
// main thread they run at once and return the platform's outcome; from elsewhere they are posted to
// the main thread and return success without waiting.

#include "framework/config.hpp"
#include "framework/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace framework {

class App;

// An event payload {key: [item, …]} whose items are JSON texts.
struct JsonList {
    std::string key;
    std::vector<std::string> items;
    json value() const;  // the payload as a value
};

struct Toolbar {
    std::string identifier;
    bool visible = false;
    std::string style;  // "unified", "unifiedCompact", "expanded", "preference", "automatic"
};

enum class WindowEventKind { CloseRequested, Resized, Moved, Focused, DragEnter, DragOver, DragLeave, DragDrop };

struct WindowEvent {
    WindowEventKind kind;
    bool focused = false;                          // Focused
    double width = 0, height = 0;                  // Resized
    std::vector<std::filesystem::path> paths;      // DragEnter, DragDrop
    double x = 0, y = 0;                           // DragOver, DragDrop position
    // CloseRequested: set to true by a handler to keep the window open.
    std::shared_ptr<bool> prevent_close = std::make_shared<bool>(false);
};

// What the platform does for one window. Backends implement it; everything runs on the main thread.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status unminimize() = 0;
    virtual Status minimize() = 0;
    virtual Status set_focus() = 0;
    virtual Status set_title(const std::string& title) = 0;
    virtual Status maximize() = 0;
    virtual Status unmaximize() = 0;
    virtual Status start_dragging() = 0;
    virtual Status close() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_focused() const = 0;
    virtual std::string title() const = 0;
    virtual std::pair<double, double> inner_size() const = 0;
    virtual std::pair<double, double> outer_position() const = 0;
    virtual double scale_factor() const = 0;
    virtual bool has_webview() const = 0;
    // Hands one message to the page's bridge (an event delivery).
    virtual void send_to_page(const json& message) = 0;
    // An event whose payload is a list of JSON texts; a backend that can hand the texts on as they
    // are saves building and copying the value. By default it is sent as a message.
    virtual void send_event_list_to_page(const std::string& event, JsonList list);
    virtual void toggle_devtools() {}
    // The platform's own window object (a GtkWindow* with the GTK backend), or null.
    virtual void* native_window() { return nullptr; }
};

class Window : public std::enable_shared_from_this<Window> {
public:
    Window(App& core, WindowConfig config, std::unique_ptr<WindowBackend> backend);

    const std::string& label() const { return config_.label; }
    App& app() const { return core_; }
    const WindowConfig& config() const { return config_; }

    Status show();
    Status hide();
    Status unminimize();
    Status minimize();
    Status set_focus();
    Status set_title(const std::string& title);
    Status maximize();
    Status unmaximize();
    Status toggle_maximize();
    Status start_dragging();
    Status close();

    // State queries read the platform on the main thread; from elsewhere they wait for its answer.
    bool is_visible() const;
    bool is_minimized() const;
    bool is_maximized() const;
    bool is_fullscreen() const;
    bool is_focused() const;
    std::string title() const;
    std::pair<double, double> inner_size() const;
    std::pair<double, double> outer_position() const;
    double scale_factor() const;
    bool has_webview() const;

    // Native chrome. Linux has no title bar overlay or toolbar of this kind; the window records the
    // state so the rules that drive it can be observed.
    void set_titlebar_transparent(bool transparent);
    bool titlebar_transparent() const;
    void set_toolbar(std::optional<Toolbar> toolbar);
    std::optional<Toolbar> toolbar() const;
    // The native handle stand-in: always present on Linux.
    bool has_native_handle() const { return true; }

    using EventHandler = std::function<void(Window&, const WindowEvent&)>;
    void on_window_event(EventHandler handler);
    // Called by the backend on the main thread. Returns true when a handler prevented closing.
    bool deliver_event(const WindowEvent& event);

    // Page listeners registered through event|listen.
    std::uint64_t add_page_listener(const std::string& event);
    void remove_page_listener(std::uint64_t id);
    bool page_listens(const std::string& event) const;
    void send_to_page(const json& message);
    void send_event_list_to_page(const std::string& event, JsonList list);

    WindowBackend& backend() { return *backend_; }
    // The platform's own window object, or null; main thread.
    void* native_window() { return backend_->native_window(); }

private:
    Status on_main(std::function<Status(WindowBackend&)> op);
    template <class T> T query(std::function<T(const WindowBackend&)> op) const;

    App& core_;
    WindowConfig config_;
    std::unique_ptr<WindowBackend> backend_;
    mutable std::mutex mutex_;
    bool titlebar_transparent_ = false;
    std::optional<Toolbar> toolbar_;
    std::vector<EventHandler> handlers_;
    std::vector<std::pair<std::uint64_t, std::string>> page_listeners_;
    std::uint64_t next_listener_ = 1;
};

}  // namespace framework

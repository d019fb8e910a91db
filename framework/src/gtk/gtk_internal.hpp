#pragma once
// Inside the GTK backend: the backend, its windows and its dialogs.

#include "framework/gtk.hpp"
#include "framework/services/dialog.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>
#include <thread>

namespace framework::gtk {

// The blank page the start-up measurement compares the front end with.
inline constexpr const char* kBlankProbePath = "/__startup-blank";
// Data key of a web view that leads to its GtkWebWindow.
inline constexpr const char* kWindowDataKey = "desktop-window";

// Picks the web view's renderer for this machine (see gtk_renderer.cpp); before WebKit starts.
void choose_renderer();

class GtkBackend;
// Answers the request when it is a binary page call (see framework/binary_calls.hpp); false otherwise.
bool serve_binary_call(GtkBackend& backend, WebKitURISchemeRequest* request);
// Takes the binary page calls the web process extension sends from `view`'s page.
void listen_for_binary_calls(GtkBackend& backend, WebKitWebView* view);
// Loads the web process extension of binary page calls when it lies beside the program.
void use_page_call_extension(WebKitWebContext* context);

class GtkBackend : public Backend {
public:
    explicit GtkBackend(GtkOptions options);
    int run(App& app, std::function<void()> on_ready) override;
    void post(std::function<void()> fn) override;
    bool is_main_thread() const override;
    void quit(int code) override;
    std::unique_ptr<WindowBackend> create_window(App& app, const WindowConfig& config) override;
    void restart() override;
    std::shared_ptr<DialogPresenter> dialogs() override;
    std::unique_ptr<FileDialogPlatform> create_file_dialog_platform(App& app) override;
    std::unique_ptr<MenuPlatform> create_menu_platform(App& app) override;
    std::unique_ptr<GlobalShortcutPlatform> create_global_shortcut_platform(App& app) override;

    App* app() const { return app_; }
    const GtkOptions& options() const { return options_; }
    WebKitWebContext* context();
    // The web view WebDriver sessions drive (the first window's).
    WebKitWebView* automation_view() const { return automation_view_; }
    // The window dialogs are attached to: the first visible one, else none.
    GtkWindow* dialog_parent() const;
    void add_toplevel(GtkWindow* window) { toplevels_.push_back(window); }
    void remove_toplevel(GtkWindow* window);
    std::size_t toplevel_count() const { return toplevels_.size(); }

private:
    GtkOptions options_;
    App* app_ = nullptr;
    std::thread::id main_thread_;
    std::atomic<bool> running_{false};
    int code_ = 0;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* automation_view_ = nullptr;
    std::vector<GtkWindow*> toplevels_;
    std::shared_ptr<DialogPresenter> dialogs_;
};

// One GTK window holding one web view.
class GtkWebWindow : public WindowBackend {
public:
    GtkWebWindow(App& app, GtkBackend& backend, const WindowConfig& config);
    ~GtkWebWindow() override;

    Status show() override;
    Status hide() override;
    Status unminimize() override;
    Status minimize() override;
    Status set_focus() override;
    Status set_title(const std::string& title) override;
    Status maximize() override;
    Status unmaximize() override;
    Status start_dragging() override;
    Status close() override;
    bool is_visible() const override;
    bool is_minimized() const override;
    bool is_maximized() const override;
    bool is_fullscreen() const override;
    bool is_focused() const override;
    std::string title() const override;
    std::pair<double, double> inner_size() const override;
    std::pair<double, double> outer_position() const override;
    double scale_factor() const override;
    bool has_webview() const override { return web_view_ != nullptr; }
    void send_to_page(const json& message) override;
    void send_event_list_to_page(const std::string& event, JsonList list) override;
    void toggle_devtools() override;

    WebKitWebView* web_view() const { return web_view_; }
    const std::string& label() const { return label_; }
    const std::string& key() const { return key_; }
    void* native_window() override { return window_; }

    void run_page_script(const std::string& script);
    // Signal handlers (static trampolines live in gtk_window.cpp).
    void on_script_message(JSCValue* value, WebKitScriptMessageReply* reply);
    bool on_delete();
    void on_destroyed();
    void on_state(GdkEventWindowState* event);
    void on_configure(GdkEventConfigure* event);
    void on_focus(bool focused);
    void on_press(GdkEventButton* event);
    bool on_drag_motion(GdkDragContext* context, int x, int y, guint time);
    bool on_drag_leave(GdkDragContext* context);
    bool on_drag_drop(GdkDragContext* context, int x, int y, guint time);
    bool on_drag_data(GdkDragContext* context, int x, int y, GtkSelectionData* data, guint time);

private:
    void deliver(const WindowEvent& event);
    bool is_file_drag(GdkDragContext* context) const;
    Status alive() const;

    App& app_;
    GtkBackend& backend_;
    std::string label_;
    std::string key_;  // proves a message came from this window's relay script
    std::uint64_t deliveries_ = 0;  // list events handed to the page item by item
    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    bool destroyed_ = false;
    GdkWindowState state_ = GdkWindowState(0);
    int width_ = 0, height_ = 0, x_ = 0, y_ = 0;
    // The last button press on the web view, for moving the window from a drag region.
    guint press_button_ = 0;
    int press_x_ = 0, press_y_ = 0;
    guint32 press_time_ = 0;
    // File drag in progress over the window.
    bool drag_active_ = false, drop_pending_ = false;
    int leave_generation_ = 0;
    double drop_x_ = 0, drop_y_ = 0;
};

// Native dialogs: GtkMessageDialog and the GtkFileChooserNative save panel.
class GtkDialogs : public DialogPresenter {
public:
    explicit GtkDialogs(GtkBackend& backend) : backend_(backend) {}
    void message(const MessageDialogOptions& options, std::function<void()> done) override;
    void save(const SaveDialogOptions& options, std::function<void(PickedPath)> done) override;

private:
    GtkBackend& backend_;
};

// The file-open panel: GtkFileChooserNative.
class GtkFileDialogs : public FileDialogPlatform {
public:
    explicit GtkFileDialogs(GtkBackend& backend) : backend_(backend) {}
    Status show_open(App& app, const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) override;

private:
    GtkBackend& backend_;
};

}  // namespace framework::gtk

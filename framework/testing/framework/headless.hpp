#pragma once
// A backend without a display: a main-thread queue and windows that record their state. Tests run
// the application on it; everything the shell decides can be observed here.

#include "framework/app.hpp"
#include "framework/services/global_shortcut.hpp"
#include "framework/services/dialog.hpp"

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

namespace framework {

class HeadlessWindow : public WindowBackend {
public:
    explicit HeadlessWindow(const WindowConfig& config);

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
    bool is_visible() const override { return visible; }
    bool is_minimized() const override { return minimized; }
    bool is_maximized() const override { return maximized; }
    bool is_fullscreen() const override { return fullscreen; }
    bool is_focused() const override { return focused; }
    std::string title() const override { return title_; }
    std::pair<double, double> inner_size() const override { return {width, height}; }
    std::pair<double, double> outer_position() const override { return {0, 0}; }
    double scale_factor() const override { return 1.0; }
    bool has_webview() const override { return webview; }
    void send_to_page(const json& message) override;
    void toggle_devtools() override { ++devtools_toggles; }

    // Recorded state and injectable failures (the next call of that operation fails with the text).
    bool visible = false, minimized = false, maximized = false, fullscreen = false, focused = false;
    bool webview = true, closed = false;
    double width = 0, height = 0;
    int devtools_toggles = 0;
    std::string fail_show, fail_hide, fail_unminimize, fail_focus;
    std::vector<std::string> operations;  // "show", "unminimize", "set_focus" … in call order

    std::vector<json> page_messages() const;

private:
    std::string title_;
    mutable std::mutex mutex_;
    std::vector<json> page_messages_;
};

// Records the menus, trays and activation policies it is given and the predefined items it is asked
// to perform; `fail_*` makes the next call fail with that text. Main thread.
class HeadlessMenus : public MenuPlatform {
public:
    Status set_application_menu(App& app, const Menu& menu) override;
    Status create_tray(App& app, const TrayConfig& tray) override;
    void set_activation_policy(ActivationPolicy policy) override { policies.push_back(policy); }
    void perform(App&, PredefinedItem item, Window*) override { performed.push_back(item); }

    std::optional<Menu> menu;
    std::vector<TrayConfig> trays;
    std::vector<ActivationPolicy> policies;
    std::vector<PredefinedItem> performed;
    std::string fail_set_menu, fail_tray;
};

// Records the open panels asked for; a test answers them in order with `answer`. Main thread.
class HeadlessFileDialogs : public FileDialogPlatform {
public:
    Status show_open(App& app, const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) override;
    // Answers the oldest panel still open; false when none is.
    bool answer(OpenDialogAnswer answer);

    std::vector<OpenDialogOptions> shown;
    std::string fail_show;

private:
    std::deque<std::function<void(OpenDialogAnswer)>> open_;
};

// Key grabs that always succeed unless `fail_grab` is set; `press` plays a key event. Main thread.
class HeadlessShortcuts : public GlobalShortcutPlatform {
public:
    Status grab(const Shortcut& shortcut) override;
    // Delivers a press or release of `shortcut` when it is grabbed.
    void press(const Shortcut& shortcut, ShortcutState state);

    std::vector<Shortcut> grabbed;
    std::string fail_grab;
};

class HeadlessBackend : public Backend {
public:
    int run(App& app, std::function<void()> on_ready) override;
    void post(std::function<void()> fn) override;
    bool is_main_thread() const override;
    void quit(int code) override;
    std::unique_ptr<WindowBackend> create_window(App& app, const WindowConfig& config) override;
    void restart() override { ++restarts; }
    std::unique_ptr<MenuPlatform> create_menu_platform(App& app) override;
    std::unique_ptr<FileDialogPlatform> create_file_dialog_platform(App& app) override;
    std::unique_ptr<GlobalShortcutPlatform> create_global_shortcut_platform(App& app) override;
    std::shared_ptr<DialogPresenter> dialogs() override { return scripted_dialogs; }

    // Runs `fn` on the main thread and waits for it (from a thread other than the main thread).
    template <class F> auto on_main(F fn) -> decltype(fn()) {
        using T = decltype(fn());
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(fn));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future.get();
    }
    // Blocks until the loop has run its ready callback.
    void wait_ready();
    // Sends a message as the page of `label` at `page_uri` would; the future holds the answer.
    std::future<Result> page_invoke(App& app, const std::string& label, const std::string& page_uri,
                                    const json& message);
    HeadlessWindow* window(const std::string& label);

    int restarts = 0;
    // The platform parts made for the application (owned by it).
    HeadlessMenus* menus = nullptr;
    HeadlessFileDialogs* file_dialogs = nullptr;
    HeadlessShortcuts* shortcuts = nullptr;
    // Dialogs answer from this script (cancelled unless an answer is queued).
    std::shared_ptr<ScriptedDialogs> scripted_dialogs = std::make_shared<ScriptedDialogs>();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::thread::id main_thread_;
    bool quit_ = false, ready_ = false;
    int code_ = 0;
    std::map<std::string, HeadlessWindow*> windows_;
};

}  // namespace framework

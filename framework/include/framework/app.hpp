#pragma once
// The application: managed state, services in their registration order, the setup hook, the
// command dispatcher hook, event broadcast, the main-thread queue and the task pool.

#include "framework/capability.hpp"
#include "framework/config.hpp"
#include "framework/file_dialog.hpp"
#include "framework/menu.hpp"
#include "framework/result.hpp"
#include "framework/window.hpp"

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace boost::asio { class thread_pool; }

namespace framework {

class App;
class GlobalShortcutPlatform;
class DialogPresenter;

// One call from the page (or a test): command name, arguments object, the calling window, and the
// one-shot answer. `respond` may be called from any thread, exactly once.
struct Invocation {
    std::string command;
    json args = json::object();
    std::string window_label;
    std::function<void(Result)> respond;
};

enum class CommandKind { AtOnce, Task };

struct ServiceCommand {
    CommandKind kind = CommandKind::AtOnce;
    // Must answer through `inv.respond`, now or later.
    std::function<void(App&, Invocation)> run;
};

// Wraps a plain function returning a Result as a command handler.
ServiceCommand sync_command(CommandKind kind, std::function<Result(App&, const Invocation&)> fn);

enum class RunEventKind { Ready, OpenedUrls, ExitRequested, Exit };
struct RunEvent {
    RunEventKind kind;
    std::vector<std::string> urls;  // OpenedUrls
};

class Service {
public:
    virtual ~Service() = default;
    // Name used in "name|command" calls and in the capability ("sql", "fs", "deep-link" …).
    virtual std::string name() const = 0;
    // Called once when the application is built, with this service's settings (or null).
    virtual void start(App&, const json& /*settings*/) {}
    // Commands the page may call (still subject to the capability).
    virtual std::map<std::string, ServiceCommand> commands() { return {}; }
    // Every run event of the loop, on the main thread, before the application's run-event callback.
    virtual void on_run_event(App&, const RunEvent&) {}
};

// The platform: event loop, main-thread queue and windows.
class Backend {
public:
    virtual ~Backend() = default;
    // Runs the event loop on the calling thread (which becomes the main thread); calls `on_ready`
    // from inside the loop; returns the exit code once `quit` was called.
    virtual int run(App& app, std::function<void()> on_ready) = 0;
    virtual void post(std::function<void()> fn) = 0;
    virtual bool is_main_thread() const = 0;
    virtual void quit(int code) = 0;
    virtual std::unique_ptr<WindowBackend> create_window(App& app, const WindowConfig& config) = 0;
    // Replaces the running process with a new instance of the program (after an update).
    virtual void restart();
    // The platform's menus and tray, file-open panel and global key grabs; null where the platform
    // has none (their users then answer "… not available on this platform").
    virtual std::unique_ptr<MenuPlatform> create_menu_platform(App&) { return nullptr; }
    virtual std::unique_ptr<FileDialogPlatform> create_file_dialog_platform(App&) { return nullptr; }
    virtual std::unique_ptr<GlobalShortcutPlatform> create_global_shortcut_platform(App&);
    // What shows native dialogs on this platform; null when it has none.
    virtual std::shared_ptr<DialogPresenter> dialogs() { return nullptr; }
};

using SetupHook = std::function<Status(App&)>;
using Dispatcher = std::function<bool(App&, Invocation&)>;
using RunEventHandler = std::function<void(App&, const RunEvent&)>;
using EventListener = std::function<void(const json& payload)>;

class AppBuilder {
public:
    AppBuilder();
    template <class T> AppBuilder& manage(std::shared_ptr<T> state) {
        state_[std::type_index(typeid(T))] = std::move(state);
        return *this;
    }
    AppBuilder& service(std::unique_ptr<Service> service);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& invoke_handler(Dispatcher dispatcher);
    // Builds the application: starts the services with their settings from the configuration.
    std::unique_ptr<App> build(Config config, std::shared_ptr<Backend> backend);

private:
    friend class App;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
    std::vector<std::unique_ptr<Service>> services_;
    SetupHook setup_;
    Dispatcher dispatcher_;
};

// Reaches an App from a thread that may outlive it (one left waiting on the user when the program
// quits): posts to the main thread while the App lives, and fails once its destruction has begun.
class AppLink {
public:
    Status run_on_main(std::function<void()> fn);
    bool alive();

private:
    friend class App;
    friend class AppBuilder;
    std::mutex mutex_;
    App* app_ = nullptr;
};

class App {
public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const Config& config() const { return config_; }
    const AppDirs& dirs() const { return dirs_; }
    FsGrants& fs_grants() { return fs_grants_; }

    template <class T> T& state() {
        auto it = state_.find(std::type_index(typeid(T)));
        if (it == state_.end()) throw std::logic_error("state not managed");
        return *static_cast<T*>(it->second.get());
    }
    template <class T> T* service() {
        for (auto& s : services_)
            if (auto* p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }
    // Names of the registered services, in registration order (built-in core parts excluded).
    std::vector<std::string> service_names() const;

    // Runs the loop; creates the configured windows and runs the setup hook once it is ready.
    // A setup failure ends the process (fatal setup error). Returns the exit code.
    int run(RunEventHandler on_run_event = {});

    // Window lookup by label; null when absent.
    std::shared_ptr<Window> get_window(const std::string& label) const;
    std::vector<std::shared_ptr<Window>> windows() const;
    // Creates the configured windows now (normally done by run once the loop is ready).
    void create_windows();

    // Broadcasts an event to every window's page listeners and to native listeners.
    Status emit(const std::string& event, const json& payload = nullptr);
    // The same for a large payload {key: [item, …]} whose items are already JSON texts: they go to
    // the pages one by one as they are, without building a value of them (one is built only for
    // native listeners), and the pages get the one event when the last has arrived.
    Status emit_json_list(const std::string& event, JsonList list);
    std::uint64_t listen(const std::string& event, EventListener listener);
    void unlisten(std::uint64_t id);

    // Posts `fn` to the main thread. Fails only once the loop is gone.
    Status run_on_main(std::function<void()> fn);
    // Runs `fn` on the main thread: at once when called there, else posted as run_on_main does.
    Status on_main(std::function<void()> fn);
    bool on_main_thread() const;
    // For threads of the application's own that the App does not wait for at its end.
    std::shared_ptr<AppLink> link() const { return link_; }
    // Runs `fn` as one task on the pool.
    void spawn(std::function<void()> fn);

    // Ends the loop with `code`; when the loop cannot be reached the process exits at once.
    void exit(int code);
    void restart();

    // Entry of every call from a page: checks the sender, the capability, routes to a service or the
    // dispatcher. `page_uri` is the URI of the sending page.
    void handle_page_message(const std::string& window_label, const std::string& page_uri, const json& message,
                             std::function<void(Result)> respond);
    // Routes an already checked call (services by "name|command", others to the dispatcher).
    void invoke(Invocation inv, bool local_page = true);
    // Delivers a platform run event (opened URLs …) to the run-event handler on the main thread.
    void deliver_run_event(const RunEvent& event);

    Backend& backend() { return *backend_; }
    // The application menu, tray icons and menu-event handlers.
    Menus& menus() { return *menus_; }
    // The file-open panel; null when the platform has none.
    FileDialogPlatform* file_dialogs() { return file_dialogs_.get(); }
    // Waits until every task spawned so far has ended (tests).
    void drain_tasks();

private:
    friend class AppBuilder;
    App() = default;
    void register_core_parts();
    void run_event(const RunEvent& event);

    Config config_;
    AppDirs dirs_;
    FsGrants fs_grants_;
    std::shared_ptr<Backend> backend_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<FileDialogPlatform> file_dialogs_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
    std::vector<std::unique_ptr<Service>> services_;
    std::vector<std::unique_ptr<Service>> core_parts_;
    std::map<std::string, std::map<std::string, ServiceCommand>> commands_;
    SetupHook setup_;
    Dispatcher dispatcher_;
    RunEventHandler on_run_event_;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Window>> windows_;
    std::map<std::uint64_t, std::pair<std::string, EventListener>> listeners_;
    std::uint64_t next_listener_ = 1;
    std::atomic<bool> loop_running_{false};
    std::atomic<int> pending_tasks_{0};
    std::unique_ptr<boost::asio::thread_pool> pool_;
    std::shared_ptr<AppLink> link_ = std::make_shared<AppLink>();
};

}  // namespace framework

/*
 * Builds an application from its configuration, services and backend, runs its event loop, and
 * routes page messages and events between windows, services and native listeners. The builder
 * wires everything up before `run` enters the backend's loop, which creates the windows, runs the
 * setup hook and announces readiness. A page message is checked, split into service and command,
 * and run inline or on a thread pool. Work for the main thread goes through `on_main`, which runs
 * it directly or posts it. Windows and listeners share one mutex, released before callbacks run.
 */
#include "framework/app.hpp"

#include "core_parts.hpp"
#include "framework/services/global_shortcut.hpp"
#include "framework/process.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace framework {

// Adapts a function that returns its result to the responding form: the answer is sent before the
// command returns, on whichever thread `invoke` chose for `kind`.
ServiceCommand sync_command(CommandKind kind, std::function<Result(App&, const Invocation&)> fn) {
    return ServiceCommand{kind, [fn = std::move(fn)](App& app, Invocation inv) { inv.respond(fn(app, inv)); }};
}

// A successful exec replaces the process, so reaching the line after it means failure and the old
// program carries on.
void Backend::restart() {
    // The program is started again from the path it was started from: after an update that path
    // holds the new version.
    std::string why = exec_program(program_path(), program_arguments());
    std::fprintf(stderr, "restart failed: %s\n", why.c_str());
}

std::unique_ptr<GlobalShortcutPlatform> Backend::create_global_shortcut_platform(App&) { return nullptr; }

AppBuilder::AppBuilder() = default;

// Order matters: services are started, and later get run events, in the order they were added.
AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(Dispatcher dispatcher) {
    dispatcher_ = std::move(dispatcher);
    return *this;
}

// Moves the services, hook and dispatcher out of the builder, so one builder yields one complete
// application. The configuration is stored before the folders are derived from its identifier, and
// the backend before the menu and dialog platforms it creates.
std::unique_ptr<App> AppBuilder::build(Config config, std::shared_ptr<Backend> backend) {
    std::unique_ptr<App> app(new App());
    app->link_->app_ = app.get();
    app->config_ = std::move(config);
    app->dirs_ = AppDirs::for_identifier(app->config_.package.identifier);
    app->backend_ = std::move(backend);
    app->menus_ = std::make_unique<Menus>(*app, app->backend_->create_menu_platform(*app));
    app->file_dialogs_ = app->backend_->create_file_dialog_platform(*app);
    app->state_ = std::move(state_);
    app->services_ = std::move(services_);
    app->setup_ = std::move(setup_);
    app->dispatcher_ = std::move(dispatcher_);
    // `hardware_concurrency` may answer 0 when the count is unknown; the floor covers that too.
    // Two cores give 4 threads, sixteen give 16.
    unsigned threads = std::max(4u, std::thread::hardware_concurrency());
    app->pool_ = std::make_unique<boost::asio::thread_pool>(threads);
    // Registered ahead of the services, so a service of the same name replaces a core part's
    // command table.
    app->register_core_parts();
    for (auto& s : app->services_) {
        // The command table is taken before `start`, so `commands()` cannot count on settings
        // having been read. A service without a plugin entry is started with null.
        app->commands_[s->name()] = s->commands();
        const auto& plugins = app->config_.plugins;
        s->start(*app, plugins.contains(s->name()) ? plugins.at(s->name()) : json(nullptr));
    }
    return app;
}

App::~App() {
    {
        // Whoever posts through the link has finished doing so; nobody does afterwards.
        std::lock_guard lock(link_->mutex_);
        link_->app_ = nullptr;
    }
    // Waits for pool tasks while the members they use still exist. The link's lock is already
    // released, so a task calling through the link gets an error instead of blocking the join.
    if (pool_) pool_->join();
}

void App::register_core_parts() {
    core_parts_ = make_core_parts();
    for (auto& part : core_parts_) commands_[part->name()] = part->commands();
}

std::vector<std::string> App::service_names() const {
    std::vector<std::string> names;
    for (const auto& s : services_) names.push_back(s->name());
    return names;
}

int App::run(RunEventHandler on_run_event) {
    on_run_event_ = std::move(on_run_event);
    // Set before the backend runs, so that work posted during start-up is accepted.
    loop_running_ = true;
    int code = backend_->run(*this, [this] {
        create_windows();
        if (setup_) {
            Status st = setup_(*this);
            if (!st.ok()) {
                std::fprintf(stderr, "Failed to setup app: %s\n", st.error.c_str());
                std::fflush(stderr);
                // Ends the process without destructors or exit handlers, hence the explicit flush
                // before it.
                std::_Exit(1);
            }
        }
        run_event(RunEvent{RunEventKind::Ready, {}});
    });
    loop_running_ = false;
    // The loop has ended by now: handlers of this event can no longer post to the main thread, and
    // `exit` called from one ends the process at once.
    run_event(RunEvent{RunEventKind::Exit, {}});
    return code;
}

void App::run_event(const RunEvent& event) {
    for (auto& s : services_) s->on_run_event(*this, event);
    if (on_run_event_) on_run_event_(*this, event);
}

void App::create_windows() {
    for (const auto& wc : config_.windows) {
        {
            std::lock_guard lock(mutex_);
            // With duplicate labels the first configuration wins. The lock is dropped while the
            // backend creates the window, and `get_window` finds it only once it is complete.
            if (windows_.count(wc.label)) continue;
        }
        auto backend = backend_->create_window(*this, wc);
        auto window = std::make_shared<Window>(*this, wc, std::move(backend));
        std::lock_guard lock(mutex_);
        windows_[wc.label] = window;
    }
}

std::shared_ptr<Window> App::get_window(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> App::windows() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& [_, w] : windows_) out.push_back(w);
    return out;
}

// Listeners are copied under the lock and called outside it, on the caller's thread, so one may
// add or remove listeners; one removed meanwhile can still get this event. The first window that
// cannot be reached ends the delivery with its error.
Status App::emit(const std::string& event, const json& payload) {
    std::vector<EventListener> native;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [_, entry] : listeners_)
            if (entry.first == event) native.push_back(entry.second);
    }
    for (auto& fn : native) fn(payload);
    json message = {{"kind", "event"}, {"event", event}, {"payload", payload}};
    for (auto& window : windows()) {
        if (!window->page_listens(event)) continue;
        // A posted delivery does not keep the window alive; if it is gone by then, the message is
        // dropped.
        std::weak_ptr<Window> weak = window;
        Status st = on_main([weak, message] {
            if (auto w = weak.lock()) w->send_to_page(message);
        });
        if (!st.ok()) return st;
    }
    return Status::success();
}

Status App::emit_json_list(const std::string& event, JsonList list) {
    std::vector<EventListener> native;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [_, entry] : listeners_)
            if (entry.first == event) native.push_back(entry.second);
    }
    // The JSON value is built only when a native listener needs it.
    if (!native.empty()) {
        json payload = list.value();
        for (auto& fn : native) fn(payload);
    }
    std::vector<std::shared_ptr<Window>> listening;
    for (auto& window : windows())
        if (window->page_listens(event)) listening.push_back(window);
    auto shared = std::make_shared<JsonList>(std::move(list));
    for (std::size_t i = 0; i < listening.size(); ++i) {
        // The last window takes the texts themselves; any before it get a copy.
        bool last = i + 1 == listening.size();
        std::weak_ptr<Window> weak = listening[i];
        // Moving the texts relies on deliveries running in order. With three windows, indexes 0
        // and 1 copy and index 2 (2 + 1 == 3) moves.
        Status st = on_main([weak, event, shared, last] {
            if (auto w = weak.lock()) w->send_event_list_to_page(event, last ? std::move(*shared) : *shared);
        });
        if (!st.ok()) return st;
    }
    return Status::success();
}

std::uint64_t App::listen(const std::string& event, EventListener listener) {
    std::lock_guard lock(mutex_);
    auto id = next_listener_++;
    listeners_[id] = {event, std::move(listener)};
    return id;
}

void App::unlisten(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

// Queues even when called on the main thread; success means posted, not yet run.
Status App::run_on_main(std::function<void()> fn) {
    if (!loop_running_) return Status::failure("the event loop is not running");
    backend_->post(std::move(fn));
    return Status::success();
}

Status AppLink::run_on_main(std::function<void()> fn) {
    // Held across the post, so the application cannot be destroyed between the check and the call.
    std::lock_guard lock(mutex_);
    if (!app_) return Status::failure("the application has ended");
    return app_->run_on_main(std::move(fn));
}

bool AppLink::alive() {
    std::lock_guard lock(mutex_);
    return app_ != nullptr;
}

Status App::on_main(std::function<void()> fn) {
    if (!on_main_thread()) return run_on_main(std::move(fn));
    fn();
    return Status::success();
}

bool App::on_main_thread() const { return backend_->is_main_thread(); }

void App::spawn(std::function<void()> fn) {
    // Counted before posting, so `drain_tasks` cannot see zero while a task is still queued.
    ++pending_tasks_;
    boost::asio::post(*pool_, [this, fn = std::move(fn)] {
        fn();
        --pending_tasks_;
    });
}

// Also waits for tasks spawned meanwhile. Must not be called from a spawned task, whose own count
// would keep it above zero.
void App::drain_tasks() {
    while (pending_tasks_.load() > 0) std::this_thread::yield();
}

void App::exit(int code) {
    if (!loop_running_) {
        // `_Exit` need not flush open streams, so all are flushed first.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    if (on_main_thread()) backend_->quit(code);
    else backend_->post([this, code] { backend_->quit(code); });
}

void App::restart() { backend_->restart(); }

void App::handle_page_message(const std::string& window_label, const std::string& page_uri, const json& message,
                              std::function<void(Result)> respond) {
    // Only the application's own pages in the configured windows may talk to the shell.
    bool local = page_uri.rfind("desktop://", 0) == 0;
    if (!local || !get_window(window_label)) {
        respond(Result::err("forbidden origin"));
        return;
    }
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        respond(Result::err("invalid message: expected an object with a text `cmd`"));
        return;
    }
    // Missing and null `args` both become an empty object; an array or text is refused below.
    json args = message.value("args", json::object());
    if (args.is_null()) args = json::object();
    if (!args.is_object()) {
        respond(Result::err("invalid message: `args` must be an object"));
        return;
    }
    invoke(Invocation{message["cmd"].get<std::string>(), std::move(args), window_label, std::move(respond)}, local);
}

namespace {

// Library exceptions become texts at the command edge.
void run_guarded(const ServiceCommand& cmd, App& app, Invocation inv) {
    // Copied first, because `inv` is moved into the command and the handler still has to answer.
    auto respond = inv.respond;
    try {
        cmd.run(app, std::move(inv));
    } catch (const std::exception& e) {
        respond(Result::err(e.what()));
    }
}

}  // namespace

void App::invoke(Invocation inv, bool local_page) {
    // Splits at the first bar: "sql|select" gives service "sql" and command "select", while
    // "a|b|c" gives "a" and "b|c". Names without a bar go to the application's dispatcher, which
    // returns true when it has taken the call.
    auto bar = inv.command.find('|');
    if (bar == std::string::npos) {
        if (dispatcher_ && dispatcher_(*this, inv)) return;
        inv.respond(Result::err("Command " + inv.command + " not found"));
        return;
    }
    std::string service = inv.command.substr(0, bar);
    std::string command = inv.command.substr(bar + 1);
    // Checked before the look-up, so a refused caller gets the same kind of answer whether or not
    // the command exists.
    if (auto st = config_.capability.check(service, command, inv.window_label, local_page); !st.ok()) {
        inv.respond(Result::err(st.error));
        return;
    }
    auto sit = commands_.find(service);
    const ServiceCommand* cmd = nullptr;
    if (sit != commands_.end()) {
        auto cit = sit->second.find(command);
        if (cit != sit->second.end()) cmd = &cit->second;
    }
    if (!cmd) {
        inv.respond(Result::err(service + "|" + command + " is not available on this platform"));
        return;
    }
    if (cmd->kind == CommandKind::AtOnce) {
        run_guarded(*cmd, *this, std::move(inv));
        return;
    }
    // The pool task owns its copy of the command instead of pointing into the table.
    ServiceCommand copy = *cmd;
    spawn([this, copy, inv = std::move(inv)]() mutable { run_guarded(copy, *this, std::move(inv)); });
}

// The event is captured by value because a posted call can outlast the caller's reference. Off the
// main thread with no loop running, it is dropped.
void App::deliver_run_event(const RunEvent& event) {
    (void)on_main([this, event] { run_event(event); });
}

}  // namespace framework

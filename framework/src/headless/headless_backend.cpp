/*
 * Implements windows and a main loop without a display: window operations change plain fields and
 * are recorded by name, and tasks run from a queue. The thread that calls run becomes the main
 * thread and works through what post adds, until quit is set and the queue is empty. One mutex
 * guards the queue, the flags and the window table, and a condition variable wakes both the loop
 * and wait_ready. Page calls enter through page_invoke, which puts them on the same queue and
 * returns a future.
 */
#include "framework/headless.hpp"

namespace framework {

HeadlessWindow::HeadlessWindow(const WindowConfig& config)
    : visible(config.visible), width(config.width), height(config.height), title_(config.title) {}

namespace {
// A stored message makes one operation fail: it is taken out of the slot, so the next call
// succeeds again.
Status take_failure(std::string& slot) {
    if (slot.empty()) return Status::success();
    return Status::failure(std::exchange(slot, {}));
}
}  // namespace

Status HeadlessWindow::show() {
    // The name is recorded before the failure check, so a failed attempt also shows up in
    // operations, while the fields keep their values.
    operations.push_back("show");
    if (auto st = take_failure(fail_show); !st.ok()) return st;
    visible = true;
    return {};
}
Status HeadlessWindow::hide() {
    operations.push_back("hide");
    if (auto st = take_failure(fail_hide); !st.ok()) return st;
    visible = false;
    // A hidden window can't hold the focus; minimize clears it for the same reason.
    focused = false;
    return {};
}
Status HeadlessWindow::unminimize() {
    operations.push_back("unminimize");
    if (auto st = take_failure(fail_unminimize); !st.ok()) return st;
    minimized = false;
    return {};
}
Status HeadlessWindow::minimize() {
    operations.push_back("minimize");
    minimized = true;
    focused = false;
    return {};
}
Status HeadlessWindow::set_focus() {
    operations.push_back("set_focus");
    if (auto st = take_failure(fail_focus); !st.ok()) return st;
    focused = true;
    return {};
}
Status HeadlessWindow::set_title(const std::string& title) {
    operations.push_back("set_title");
    title_ = title;
    return {};
}
Status HeadlessWindow::maximize() { maximized = true; operations.push_back("maximize"); return {}; }
Status HeadlessWindow::unmaximize() { maximized = false; operations.push_back("unmaximize"); return {}; }
Status HeadlessWindow::start_dragging() { operations.push_back("start_dragging"); return {}; }
Status HeadlessWindow::close() { closed = true; visible = false; operations.push_back("close"); return {}; }

void HeadlessWindow::send_to_page(const json& message) {
    std::lock_guard lock(mutex_);
    page_messages_.push_back(message);
}

// Returns a copy made under the lock, so the caller can go through it while more messages arrive.
std::vector<json> HeadlessWindow::page_messages() const {
    std::lock_guard lock(mutex_);
    return page_messages_;
}

int HeadlessBackend::run(App&, std::function<void()> on_ready) {
    {
        std::lock_guard lock(mutex_);
        // Set before on_ready runs, so that is_main_thread already gives the right answer inside
        // it.
        main_thread_ = std::this_thread::get_id();
    }
    on_ready();
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    cv_.notify_all();
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            // Quitting waits for the queue: if two tasks are pending when quit is called, both
            // still run before the code is returned.
            if (queue_.empty() && quit_) return code_;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // The task runs without the lock, because it may call post or quit, which take the same
        // mutex.
        fn();
        std::lock_guard lock(mutex_);
        if (quit_ && queue_.empty()) return code_;
    }
}

void HeadlessBackend::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

bool HeadlessBackend::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

void HeadlessBackend::quit(int code) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        code_ = code;
    }
    cv_.notify_all();
}

std::unique_ptr<WindowBackend> HeadlessBackend::create_window(App&, const WindowConfig& config) {
    auto w = std::make_unique<HeadlessWindow>(config);
    std::lock_guard lock(mutex_);
    // The caller owns the window; the table holds a plain pointer for lookups. A second window
    // with the same label replaces the entry.
    windows_[config.label] = w.get();
    return w;
}

void HeadlessBackend::wait_ready() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return ready_; });
}

std::future<Result> HeadlessBackend::page_invoke(App& app, const std::string& label, const std::string& page_uri,
                                                 const json& message) {
    // The promise is shared because std::function needs copyable closures. The application is
    // captured by reference and has to outlive the task. Waiting for the future on the main thread
    // would block the loop that must fulfil it.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    post([&app, label, page_uri, message, promise] {
        app.handle_page_message(label, page_uri, message, [promise](Result r) { promise->set_value(std::move(r)); });
    });
    return future;
}

// Gives null for a label that was never created.
HeadlessWindow* HeadlessBackend::window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

}  // namespace framework

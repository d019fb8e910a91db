/*
 * Window calls are turned into operations on a WindowBackend, which are run on the application's
 * main thread. Commands go through on_main, which queues them and returns without waiting; state
 * reads go through query, which blocks for the value. Title bar, toolbar, event handlers and page
 * listeners live in the Window itself under mutex_, so they can be used without that hop. Messages
 * to the page go directly to the backend on the calling thread.
 */
#include "framework/app.hpp"
#include "framework/window.hpp"

#include <algorithm>
#include <future>

namespace framework {

Window::Window(App& core, WindowConfig config, std::unique_ptr<WindowBackend> backend)
    : core_(core), config_(std::move(config)), backend_(std::move(backend)) {}

// On the main thread the operation runs at once and its own Status comes back. From another thread
// the Status only tells whether run_on_main accepted the work, since the operation's result is
// dropped inside the queued lambda.
Status Window::on_main(std::function<Status(WindowBackend&)> op) {
    if (core_.on_main_thread()) return op(*backend_);
    // The queued lambda holds a weak reference, so a pending command does not prolong the window's
    // life and does nothing once the window is gone. This needs the Window to be owned by a
    // shared_ptr; otherwise lock() yields null.
    std::weak_ptr<Window> weak = weak_from_this();
    return core_.run_on_main([weak, op = std::move(op)] {
        if (auto self = weak.lock()) op(*self->backend_);
    });
}

template <class T> T Window::query(std::function<T(const WindowBackend&)> op) const {
    if (core_.on_main_thread()) return op(*backend_);
    // std::function needs a copyable callable and std::promise can only be moved, hence the
    // shared_ptr around it.
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    const WindowBackend* backend = backend_.get();
    // If the work cannot be queued, nobody would fulfil the promise, so the read is made on the
    // calling thread instead of waiting in get(). After a successful post the caller blocks until
    // the main thread has run the lambda.
    if (!core_.run_on_main([promise, op, backend] { promise->set_value(op(*backend)); }).ok()) return op(*backend_);
    return future.get();
}

Status Window::show() { return on_main([](WindowBackend& b) { return b.show(); }); }
Status Window::hide() { return on_main([](WindowBackend& b) { return b.hide(); }); }
Status Window::unminimize() { return on_main([](WindowBackend& b) { return b.unminimize(); }); }
Status Window::minimize() { return on_main([](WindowBackend& b) { return b.minimize(); }); }
Status Window::set_focus() { return on_main([](WindowBackend& b) { return b.set_focus(); }); }
Status Window::set_title(const std::string& title) {
    return on_main([title](WindowBackend& b) { return b.set_title(title); });
}
Status Window::maximize() { return on_main([](WindowBackend& b) { return b.maximize(); }); }
Status Window::unmaximize() { return on_main([](WindowBackend& b) { return b.unmaximize(); }); }
Status Window::toggle_maximize() {
    // The state is read and changed within one main-thread operation, so no other queued command
    // can slip in between.
    return on_main([](WindowBackend& b) { return b.is_maximized() ? b.unmaximize() : b.maximize(); });
}
Status Window::start_dragging() { return on_main([](WindowBackend& b) { return b.start_dragging(); }); }
Status Window::close() { return on_main([](WindowBackend& b) { return b.close(); }); }

bool Window::is_visible() const { return query<bool>([](const WindowBackend& b) { return b.is_visible(); }); }
bool Window::is_minimized() const { return query<bool>([](const WindowBackend& b) { return b.is_minimized(); }); }
bool Window::is_maximized() const { return query<bool>([](const WindowBackend& b) { return b.is_maximized(); }); }
bool Window::is_fullscreen() const { return query<bool>([](const WindowBackend& b) { return b.is_fullscreen(); }); }
bool Window::is_focused() const { return query<bool>([](const WindowBackend& b) { return b.is_focused(); }); }
std::string Window::title() const { return query<std::string>([](const WindowBackend& b) { return b.title(); }); }
std::pair<double, double> Window::inner_size() const {
    return query<std::pair<double, double>>([](const WindowBackend& b) { return b.inner_size(); });
}
std::pair<double, double> Window::outer_position() const {
    return query<std::pair<double, double>>([](const WindowBackend& b) { return b.outer_position(); });
}
double Window::scale_factor() const { return query<double>([](const WindowBackend& b) { return b.scale_factor(); }); }
bool Window::has_webview() const { return backend_->has_webview(); }

void Window::set_titlebar_transparent(bool transparent) {
    std::lock_guard lock(mutex_);
    titlebar_transparent_ = transparent;
}
bool Window::titlebar_transparent() const {
    std::lock_guard lock(mutex_);
    return titlebar_transparent_;
}
void Window::set_toolbar(std::optional<Toolbar> toolbar) {
    std::lock_guard lock(mutex_);
    toolbar_ = std::move(toolbar);
}
std::optional<Toolbar> Window::toolbar() const {
    std::lock_guard lock(mutex_);
    return toolbar_;
}

void Window::on_window_event(EventHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

bool Window::deliver_event(const WindowEvent& event) {
    std::vector<EventHandler> handlers;
    {
        // Handlers are called from a copy, after the lock is released, so they can call methods
        // that take mutex_. One registered during delivery first sees the next event.
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (auto& h : handlers) h(*this, event);
    return *event.prevent_close;
}

// The same event may be registered repeatedly, each time under a new id. If "move" holds ids 4 and
// 5, removing 4 leaves page_listens("move") true.
std::uint64_t Window::add_page_listener(const std::string& event) {
    std::lock_guard lock(mutex_);
    auto id = next_listener_++;
    page_listeners_.emplace_back(id, event);
    return id;
}

void Window::remove_page_listener(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(page_listeners_, [id](const auto& p) { return p.first == id; });
}

bool Window::page_listens(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::any_of(page_listeners_.begin(), page_listeners_.end(),
                       [&](const auto& p) { return p.second == event; });
}

void Window::send_to_page(const json& message) { backend_->send_to_page(message); }
void Window::send_event_list_to_page(const std::string& event, JsonList list) {
    backend_->send_event_list_to_page(event, std::move(list));
}

json JsonList::value() const {
    json items_value = json::array();
    // Items are JSON texts, parsed here so they nest as values: key "rows" with items "1" and
    // "[2]" gives {"rows":[1,[2]]}. Malformed text makes parse throw.
    for (const auto& item : items) items_value.push_back(json::parse(item));
    return {{key, std::move(items_value)}};
}

void WindowBackend::send_event_list_to_page(const std::string& event, JsonList list) {
    send_to_page({{"kind", "event"}, {"event", event}, {"payload", list.value()}});
}

}  // namespace framework

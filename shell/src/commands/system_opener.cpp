/*
 * Opens a web or mail address by trying three routes in turn until one succeeds.
 * open_in_system_browser holds the route table and open_by_first_route walks it, turning each
 * failed Status into part of the final error text. The portal route makes a D-Bus call and then
 * runs a private main context on the calling thread until the answer signal or a deadline arrives.
 * The xdg-open route starts a child process and waits for it, with Timer cancelling that wait.
 * Both block their caller and keep their state in locals, apart from the atomic token counter.
 */
#include "commands/system_opener.hpp"

#include "framework/services/shell_open.hpp"

#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace shell {
namespace {

using framework::Status;

// Takes ownership of `error`, so the message is copied before the free and the caller must not
// touch the pointer afterwards. A null error or a null message gives `fallback`.
std::string take_message(GError* error, const std::string& fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return text;
}

// Cancels `cancellable` once `timeout` has passed, unless destroyed first.
class Timer {
public:
    // The thread keeps the raw pointer without a reference of its own, so `cancellable` must
    // outlive this object; the join in the destructor guarantees that no cancel comes later.
    Timer(GCancellable* cancellable, std::chrono::milliseconds timeout) {
        thread_ = std::thread([this, cancellable, timeout] {
            std::unique_lock lock(mutex_);
            // wait_for with a predicate returns the predicate's last value, so a spurious wake-up
            // does not cancel, and a `done_` set before this thread first waits ends it at once.
            if (!cv_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable);
        });
    }
    ~Timer() {
        {
            // Setting the flag under the mutex keeps it from changing between the thread's check
            // and its sleep, where the notification would be lost and the join would last the full
            // timeout.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// The portal answers on a request object whose path it derives from our bus name and a token we
// choose, so the answer can be awaited before the call is even made.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    // With the unique name ":1.42" and the token "wexly1" the path ends in "/request/1_42/wexly1":
    // the leading colon goes and dots become underscores, as object paths allow neither.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

struct PortalAnswer {
    bool answered = false;
    // The value counts once `answered` is true: 0 means opened, 1 cancelled by the user, anything
    // else a failure.
    guint32 response = 2;
};

// Runs inside g_main_context_iteration on the thread that waits in open_with_portal, so the plain
// fields of PortalAnswer need no lock.
void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
    auto* answer = static_cast<PortalAnswer*>(data);
    GVariant* results = nullptr;
    // The "@a{sv}" part hands over a new reference to the results, which are unused here but still
    // have to be released.
    g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
    if (results) g_variant_unref(results);
    answer->answered = true;
}

}  // namespace

Status open_by_first_route(const std::vector<OpenRoute>& routes, const std::string& url) {
    std::string reasons;
    for (const auto& route : routes) {
        Status st = route.open(url);
        if (st.ok()) return st;
        // Two failures read "default handler: reason; desktop portal: reason"; an empty route list
        // leaves the brackets in the final message empty.
        if (!reasons.empty()) reasons += "; ";
        reasons += route.name + ": " + st.error;
    }
    return Status::failure("no program could open the address (" + reasons + ")");
}

Status open_with_portal(const std::string& url, std::chrono::milliseconds answer_timeout) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return Status::failure(take_message(error, "no session bus"));

    static std::atomic<unsigned> counter{0};
    // The atomic increment gives concurrent calls different tokens, so each listens on its own
    // request path.
    std::string token = "wexly" + std::to_string(++counter);
    std::string expected = request_path(bus, token);

    // The answer is dispatched on a context of this thread's own, so the call can wait for it here.
    GMainContext* context = g_main_context_new();
    // GDBus delivers a signal on the context that was the thread's default when it was subscribed,
    // so this push has to come before any `subscribe`.
    g_main_context_push_thread_default(context);
    PortalAnswer answer;
    auto subscribe = [&](const std::string& path) {
        return g_dbus_connection_signal_subscribe(bus, "org.freedesktop.portal.Desktop",
                                                  "org.freedesktop.portal.Request", "Response", path.c_str(),
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer, nullptr);
    };
    // Subscribed before the call, so an answer sent right after the reply is not missed; it stays
    // queued in `context` until the loop below iterates.
    guint subscription = subscribe(expected);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // This wait has its own limit of 10 seconds and `answer_timeout` starts after it, so with the
    // default minute the function can block for about 70 seconds.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
        "OpenURI", g_variant_new("(ssa{sv})", "", url.c_str(), &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);

    Status result = Status::success();
    if (!reply) {
        result = Status::failure(take_message(error, "the desktop portal did not answer"));
    } else {
        const gchar* handle = nullptr;
        // "&o" borrows the string from `reply`, so `handle` must be used before the reply is
        // released.
        g_variant_get(reply, "(&o)", &handle);
        if (handle && expected != handle) {
            // An older portal picks its own request path.
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            subscription = subscribe(handle);
        }
        g_variant_unref(reply);
        auto deadline = std::chrono::steady_clock::now() + answer_timeout;
        while (!answer.answered && std::chrono::steady_clock::now() < deadline) {
            // A blocking iteration returns once some source is ready. This one-shot 100 ms source
            // wakes it when no signal comes, so the deadline is checked again and overrun by about
            // a tenth of a second at most.
            GSource* tick = g_timeout_source_new(100);
            g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(tick, context);
            g_source_unref(tick);
            g_main_context_iteration(context, TRUE);
        }
        if (!answer.answered) result = Status::failure("the desktop portal did not answer in time");
        else if (answer.response == 1) result = Status::failure("the choice of a program was cancelled");
        else if (answer.response != 0) result = Status::failure("the desktop portal could not open it");
    }

    // The subscription holds the address of the local `answer`, so it has to end before this
    // function returns.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_context_pop_thread_default(context);
    // Let the unsubscription's clean-up run before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_unref(context);
    g_object_unref(bus);
    return result;
}

Status open_with_xdg_open(const std::string& url, std::chrono::milliseconds settle) {
    GError* error = nullptr;
    // Output stays the program's own: a browser started here may keep writing to it long after.
    GSubprocess* child = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "xdg-open", url.c_str(), nullptr);
    if (!child) return Status::failure(take_message(error, "xdg-open could not be started"));
    GCancellable* cancellable = g_cancellable_new();
    bool finished;
    {
        // The inner scope joins the timer thread before `cancellable` is released below. A child
        // that ends early also ends the timer early, so the full `settle` is not spent.
        Timer timer(cancellable, settle);
        // False here means the wait was cut short, not the child: cancelling leaves xdg-open
        // running, and the result stays success.
        finished = g_subprocess_wait(child, cancellable, nullptr);
    }
    Status result = Status::success();
    if (finished) {
        // GSubprocess reaps the child; a still-running one is reaped whenever it ends.
        if (!g_subprocess_get_if_exited(child))
            result = Status::failure("xdg-open ended abnormally");
        else if (int code = g_subprocess_get_exit_status(child); code != 0)
            result = Status::failure(code == 3 ? std::string("no browser found")
                                               : "exited with status " + std::to_string(code));
    }
    g_object_unref(cancellable);
    g_object_unref(child);
    return result;
}

Status open_in_system_browser(const std::string& url) {
    // Built once, on the first call; the lambdas leave out the second argument, so the default
    // timeouts of one minute and ten seconds apply.
    static const std::vector<OpenRoute> routes = {
        {"default handler", [](const std::string& u) { return framework::open_with_default_handler(u); }},
        {"desktop portal", [](const std::string& u) { return open_with_portal(u); }},
        {"xdg-open", [](const std::string& u) { return open_with_xdg_open(u); }},
    };
    return open_by_first_route(routes, url);
}

}  // namespace shell

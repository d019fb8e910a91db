/*
 * Checks the window's reactions to close, resize and focus events on a test app, and the health
 * probe against a real HTTP server on the loopback address. Window state is changed and events are
 * delivered through `on_main`, since the toolbar code refuses to work on another thread. Tests of
 * work handed to tasks drain those tasks before they look at the outcome.
 */
#include "test_support.hpp"
#include "window/chrome.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace shell {
namespace {

using framework::WindowEvent;
using framework::WindowEventKind;

TEST(WindowChrome, CloseHidesAndKeepsTheWindow) {
    auto t = testing::make_shell_app();
    auto w = t->app->get_window("main");
    // `deliver_event` returns whether the handler prevented the close.
    bool prevented = t->on_main([&] { return w->deliver_event(WindowEvent{WindowEventKind::CloseRequested}); });
    EXPECT_TRUE(prevented);
    EXPECT_FALSE(w->is_visible());
    EXPECT_FALSE(t->on_main([&] { return t->window()->closed; }));
    // A failed hide still stops the close.
    t->on_main([&] { return t->window()->fail_hide = "nope", 0; });
    EXPECT_TRUE(t->on_main([&] { return w->deliver_event(WindowEvent{WindowEventKind::CloseRequested}); }));
}

TEST(WindowChrome, ToolbarFollowsFullScreenOnResize) {
    auto t = testing::make_shell_app();
    auto w = t->app->get_window("main");
    // Sets the full-screen flag, delivers the event and reads the toolbar in one visit to the main
    // thread, so nothing else on that thread can come in between.
    auto resize = [&](bool fullscreen) {
        return t->on_main([&] {
            t->window()->fullscreen = fullscreen;
            w->deliver_event(WindowEvent{WindowEventKind::Resized});
            return w->toolbar();
        });
    };
    auto tb = resize(false);
    ASSERT_TRUE(tb.has_value());
    EXPECT_EQ(tb->identifier, "to.wexly.main-toolbar");
    EXPECT_FALSE(tb->visible);
    EXPECT_EQ(tb->style, "unified");
    EXPECT_FALSE(resize(true).has_value());
    EXPECT_TRUE(resize(false).has_value());
}

TEST(WindowChrome, ApplyToolbarOnlyOnTheMainThread) {
    auto t = testing::make_shell_app();
    auto w = t->app->get_window("main");
    // Removes the toolbar first, so that the last expectation can tell a skipped call from one
    // that attached it. The trailing 0 gives the closure a value to return.
    t->on_main([&] { return apply_macos_toolbar(*w, false), 0; });
    ::testing::internal::CaptureStderr();
    apply_macos_toolbar(*w, true);  // the test thread is not the main thread
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[toolbar] apply_macos_toolbar called off main thread; skipping\n");
    EXPECT_FALSE(w->toolbar().has_value());
}

TEST(SetMacosToolbar, HandsTheChangeToTheMainThread) {
    auto t = testing::make_shell_app();
    auto w = t->app->get_window("main");
    EXPECT_TRUE(t->call("set_macos_toolbar", {{"attached", true}}).is_ok());
    EXPECT_TRUE(t->call("set_macos_toolbar", {{"attached", true}}).is_ok());
    // The command only hands the change over. Draining the tasks and then passing through the main
    // thread lets that change run before the toolbar is read.
    t->app->drain_tasks();
    t->on_main([] { return 0; });
    EXPECT_TRUE(w->toolbar().has_value());
    EXPECT_TRUE(t->call("set_macos_toolbar", {{"attached", false}}).is_ok());
    t->app->drain_tasks();
    t->on_main([] { return 0; });
    EXPECT_FALSE(w->toolbar().has_value());
    EXPECT_NE(t->call("set_macos_toolbar", {{"attached", "yes"}}).error().find("`attached`"), std::string::npos);

    auto bare = testing::make_shell_app(false);
    // Calls the command function directly, because a call made as the page needs the window that
    // is missing here.
    Result r = bare->on_main([&] { return set_macos_toolbar(*bare->app, {{"attached", true}}); });
    EXPECT_EQ(r.error(), "main window not found");
}

// A loopback server with one route per kind of answer: a chosen status, an answer later than the
// probe's time-out, and headers followed by a stalled body. It accepts requests once the
// constructor returns.
class HealthServer {
public:
    HealthServer() {
        server_.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
        });
        server_.Get("/hang", [](const httplib::Request&, httplib::Response& res) {
            // One second longer than the probe's 3 s limit, so the probe has to give up first.
            std::this_thread::sleep_for(std::chrono::seconds(4));
            res.status = 200;
        });
        // Headers at once, then a body that does not come until the server is stopped.
        server_.Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                sink.write("o", 1);
                std::unique_lock lock(mutex_);
                // The predicate covers a stop signalled before the wait begins as well as spurious
                // wake-ups; the 10 s limit ends the wait if no stop comes.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return stopping_; });
                sink.done();
                return true;
            });
        });
        // Binding before the thread starts makes the port known to `url` without any
        // synchronisation.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~HealthServer() {
        {
            // The flag is set and the waiters are woken before the server stops; otherwise a
            // stalled body handler would hold up the shutdown for as much as 10 s.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Declared before the server, so the mutex and the condition its handlers use are destroyed
    // after it.
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(Connectivity, OnlineOnlyForSuccessStatuses) {
    HealthServer server;
    struct Case { std::string path; bool online; };
    // The 204 covers an answer without a body, and the slow body covers a transfer cut off after
    // its headers. The 301 shows that the redirect status itself is judged.
    const Case cases[] = {{"/status/200", true}, {"/status/204", true}, {"/status/301", false},
                          {"/status/404", false}, {"/status/503", false}, {"/slow-body", true}};
    for (const auto& k : cases) {
        Result r = probe_health(server.url(k.path));
        ASSERT_TRUE(r.is_ok()) << k.path;
        EXPECT_EQ(r.value().get<bool>(), k.online) << k.path;
    }
}

TEST(Connectivity, TransportFailuresAndTimeOutsAreOffline) {
    HealthServer server;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe_health(server.url("/hang")).value(), false);
    // The bound lies between the probe's 3 s limit and the server's 4 s answer, so passing means
    // the time-out ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3900));
    EXPECT_EQ(probe_health("http://127.0.0.1:1/api/health").value(), false);
    // Malformed text fails inside the transfer, so it gives false like a refused connection and
    // not an error result.
    EXPECT_EQ(probe_health("not a url").value(), false);
}

TEST(Connectivity, EachFocusGainEmitsItsOwnEvent) {
    auto t = testing::make_shell_app();
    // Atomic because the probes emit from tasks and not from the test thread.
    std::atomic<int> events{0};
    t->app->listen(EVENT_CONNECTIVITY_CHANGED, [&](const json& payload) {
        EXPECT_TRUE(payload.is_boolean());
        ++events;
    });
    auto w = t->app->get_window("main");
    WindowEvent focus{WindowEventKind::Focused};
    focus.focused = true;
    t->on_main([&] {
        w->deliver_event(focus);
        w->deliver_event(focus);
        WindowEvent lost{WindowEventKind::Focused};
        // The event is left at its default, which means focus lost, so two gains and one loss must
        // give exactly two events. The online value itself is not checked, as it depends on the
        // network.
        w->deliver_event(lost);
        return 0;
    });
    t->app->drain_tasks();
    EXPECT_EQ(events, 2);
}

}  // namespace
}  // namespace shell

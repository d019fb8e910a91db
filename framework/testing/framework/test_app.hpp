#pragma once
// Test support: an application running its loop on the headless backend in a thread of its own,
// with calls made as the page of a window would make them.

#include "framework/headless.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace framework {

class TestApp {
public:
    TestApp(AppBuilder builder, Config config, RunEventHandler on_run_event = {})
        : backend(std::make_shared<HeadlessBackend>()), app(builder.build(std::move(config), backend)) {
        loop_ = std::thread([this, on_run_event] { exit_code = app->run(on_run_event); });
        backend->wait_ready();
    }
    ~TestApp() {
        if (!loop_.joinable()) return;
        app->drain_tasks();
        app->exit(0);
        loop_.join();
    }
    // Waits for the loop to end (after the code under test asked to exit); returns its exit code.
    int wait_exit() {
        loop_.join();
        return exit_code;
    }

    // Calls `cmd` as the page at `page_uri` in window `label` and waits for the answer.
    Result call(const std::string& cmd, json args = json::object(), const std::string& label = "main",
                const std::string& page_uri = "desktop://localhost/") {
        auto future = backend->page_invoke(*app, label, page_uri, json{{"cmd", cmd}, {"args", std::move(args)}});
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("no answer to " + cmd);
        return future.get();
    }
    HeadlessWindow* window(const std::string& label = "main") { return backend->window(label); }
    // Runs `fn` on the main thread and waits for it (state of headless windows is read there).
    template <class F> auto on_main(F fn) { return backend->on_main(fn); }

    std::shared_ptr<HeadlessBackend> backend;
    std::unique_ptr<App> app;
    int exit_code = -1;

private:
    std::thread loop_;
};

}  // namespace framework

#include "run.hpp"

#include "bundle/context.hpp"
#include "commands/sql_binary.hpp"
#include "commands/system_opener.hpp"
#include "deep_link/deep_link.hpp"
#include "dispatcher.hpp"
#include "framework/platform.hpp"
#include "framework/services/basic.hpp"
#include "framework/services/deep_link.hpp"
#include "framework/services/dialog.hpp"
#include "framework/services/fs.hpp"
#include "framework/services/global_shortcut.hpp"
#include "framework/services/shell_open.hpp"
#include "framework/services/single_instance.hpp"
#include "framework/services/sql.hpp"
#include "framework/services/system.hpp"
#include "framework/services/updater.hpp"
#include "main_window.hpp"
#include "release.hpp"
#include "run_event.hpp"
#include "window/chrome.hpp"

#include <cstdio>
#include <cstdlib>

namespace shell {

framework::AppBuilder make_builder(std::shared_ptr<framework::ErrorReporter> reporter,
                                   std::optional<framework::LaunchArgs> launch) {
    framework::AppBuilder builder;
    builder.manage(std::make_shared<DeepLinkState>());
    auto binary_calls = std::make_shared<framework::BinaryCalls>();
    add_sql_binary_calls(*binary_calls);
    builder.manage(std::move(binary_calls));
    auto opener = std::make_unique<framework::ShellOpenService>();
    opener->set_opener(open_in_system_browser);
    builder.service(framework::make_error_reporting_service(std::move(reporter)))
        .service(std::move(opener))
        .service(framework::make_dialog_service())
        .service(framework::make_os_service())
        .service(framework::make_named_service("notification"))
        .service(framework::make_named_service("clipboard-manager"))
        .service(framework::make_process_service())
        .service(framework::make_sql_service())
        .service(framework::make_named_service("store"))
        .service(framework::make_fs_service())
        .service(framework::make_global_shortcut_service())
        .service(std::make_unique<framework::DeepLinkService>(launch))
        .service(framework::make_updater_service())
        .service(std::make_unique<framework::SingleInstanceService>(on_second_instance, launch));
    builder.setup(setup_app).invoke_handler(dispatch_command);
    return builder;
}

namespace {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

void run(int argc, char** argv) {
    const std::string& release = release_name();
    auto reporter = std::make_shared<framework::ErrorReporter>(release, env("SENTRY_DSN"));
    // Without an active client an argument beginning "--crash-reporter-server" has no effect.
    if (reporter->active()) {
        // A companion copy of this program serves here and exits; failing to start one is harmless.
        (void)framework::start_crash_reporter(argc, argv, reporter);
        framework::capture_fatal_errors(reporter);
    }
    auto builder = make_builder(reporter, framework::LaunchArgs::of_process(argc, argv));
    framework::Config config = bundle::build_context_on_thread();
    std::unique_ptr<framework::App> app;
    try {
        app = builder.build(std::move(config), framework::make_platform_backend(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while building the application: %s\n", e.what());
        std::abort();
    }
    int code = app->run(on_run_event);
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace shell

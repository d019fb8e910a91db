#pragma once
// A shell application on the headless backend, built as start-up builds it.

#include "bundle/context.hpp"
#include "framework/services/error_reporting.hpp"
#include "framework/test_app.hpp"
#include "lib/run.hpp"
#include "lib/run_event.hpp"

namespace shell::testing {

inline std::unique_ptr<framework::TestApp> make_shell_app(bool with_windows = true) {
    auto reporter = std::make_shared<framework::ErrorReporter>("wexly-desktop@0.4.1", std::nullopt);
    auto builder = make_builder(reporter);
    if (!with_windows) builder.setup({});
    framework::Config config = bundle::build_app_context();
    if (!with_windows) config.windows.clear();
    return std::make_unique<framework::TestApp>(std::move(builder), std::move(config));
}

}  // namespace shell::testing

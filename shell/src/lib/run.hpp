#pragma once
// The shell's start-up: error reporting, the application builder with its state, services, setup
// hook and dispatcher, the configuration, and the event loop.

#include "framework/app.hpp"
#include "framework/launch.hpp"
#include "framework/services/error_reporting.hpp"

#include <optional>

namespace shell {

// The builder as start-up fills it: the deep-link state, the fourteen services in their order, the
// setup hook and the dispatcher. With the process's launch arguments the program takes the
// single-instance lock (or hands over and ends) and opens the URLs and files it was started with.
framework::AppBuilder make_builder(std::shared_ptr<framework::ErrorReporter> reporter,
                                   std::optional<framework::LaunchArgs> launch = std::nullopt);

// The setup hook, run once the loop is ready.
framework::Status setup_app(framework::App& app);

// Starts the program; never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace shell

#pragma once
// The shell's start-up: error reporting, the application builder with its state, services, setup
// hook and dispatcher, the configuration, and the event loop.

#include "framework/app.hpp"
#include "framework/services/error_reporting.hpp"

namespace shell {

// The builder as start-up fills it: the deep-link state, the fourteen services in their order, the
// setup hook and the dispatcher.
framework::AppBuilder make_builder(std::shared_ptr<framework::ErrorReporter> reporter);

// The setup hook, run once the loop is ready.
framework::Status setup_app(framework::App& app);

// Starts the program; never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace shell

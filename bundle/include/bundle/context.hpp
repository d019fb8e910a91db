#pragma once
// The compiled-in application configuration: identity, the main window, build and bundle settings,
// the services' settings and the resolved capability.

#include "framework/config.hpp"

#include <functional>
#include <optional>

namespace bundle {

// Assembles the configuration from constant data. Throws std::runtime_error when the version text is
// not a semantic version or a window label pattern is invalid.
framework::Config build_app_context();

// The resolved capability granted to the front end (window "main", local pages only).
framework::Capability app_capability();

// Runs `build` on a new thread named "generated context" with an 8 MiB stack and waits for it.
// Writes the failure line and ends the process with exit code 101 when `build` throws; stops with
// "unable to create thread with 8MiB stack" when the thread cannot be created.
framework::Config build_context_on_thread(const std::function<framework::Config()>& build = build_app_context);

// True when `text` is a semantic version (major.minor.patch, optional pre-release and build).
bool is_semver(const std::string& text);

// The Wexly service origin this build talks to (a build setting; the local testbed by default).
const char* service_origin();

inline constexpr const char* kVersion = "0.4.1";
inline constexpr const char* kPackageName = "wexly-desktop";

}  // namespace bundle

#pragma once
// The main window's chrome and behaviour: closing hides it, the hidden toolbar follows full screen,
// and each focus gain probes the service's health address.

#include "lib/dispatcher.hpp"

#include <string>

namespace shell {

inline constexpr const char* EVENT_CONNECTIVITY_CHANGED = "connectivity://changed";
inline constexpr const char* kToolbarIdentifier = "to.wexly.main-toolbar";

// Installed on window "main" by the setup hook. Main thread.
void on_main_window_event(framework::Window& window, const framework::WindowEvent& event);

// Attaches a new hidden toolbar in the unified style (attached) or removes the present one. Main
// thread only: elsewhere it writes one line and does nothing.
void apply_macos_toolbar(framework::Window& window, bool attached);

// The health address: the service origin + "/api/health".
std::string health_url();

// GET `url` with a fresh client and a 3 s total time-out: true for 2xx, false for any other status
// and every transport failure; an error only when the client cannot be created.
Result probe_health(const std::string& url);

// Commands.
Result set_macos_toolbar(App& app, const json& args);
Result check_connectivity(App& app, const json& args);

// Starts one probe task that emits "connectivity://changed".
void spawn_connectivity_probe(App& app);
void connectivity_probe_task(App& app);

}  // namespace shell

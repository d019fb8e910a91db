#pragma once

#include "framework/app.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// Splits opened URLs: file URLs become local paths (those without a local form are dropped); every
// other URL goes, at once and in order, to `on_link` as its normalised text. Afterwards, when any
// path was set aside, all paths go to `on_files` in one call.
void route_opened_urls(const std::vector<std::string>& urls, const std::function<void(const std::string&)>& on_link,
                       const std::function<void(std::vector<std::filesystem::path>)>& on_files);

// The loop's run-event callback: acts only on opened URLs. Main thread.
void on_run_event(framework::App& app, const framework::RunEvent& event);

}  // namespace shell

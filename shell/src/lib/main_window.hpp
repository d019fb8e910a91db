#pragma once

#include "framework/app.hpp"

#include <memory>

namespace shell {

// The window "main" with its web view, or null when there is no such window or it has no web view.
std::shared_ptr<framework::Window> main_window(framework::App& app);

}  // namespace shell

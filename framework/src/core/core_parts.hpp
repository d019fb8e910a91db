#pragma once
// The framework's own command groups (window, event, app, path and the parts with nothing to do on
// this platform), registered beside the application's services.

#include "framework/app.hpp"

#include <memory>
#include <vector>

namespace framework {

std::vector<std::unique_ptr<Service>> make_core_parts();

}  // namespace framework

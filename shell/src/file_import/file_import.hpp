#pragma once
// Import of files opened with the application or dropped on its window.

#include "framework/app.hpp"

#include <filesystem>
#include <vector>

namespace shell {

void handle_opened_files(framework::App& app, std::vector<std::filesystem::path> paths);

}  // namespace shell

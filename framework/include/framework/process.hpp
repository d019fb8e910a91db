#pragma once
// The running program as it was started: its executable's path and its arguments. Both are read
// once, on first use, so they still name the program after an update moved its files.

#include <filesystem>
#include <string>
#include <vector>

namespace framework {

// Absolute path of the executable this process was started from.
const std::filesystem::path& program_path();
// The arguments the process was started with (argv[0] first).
const std::vector<std::string>& program_arguments();

// Replaces this process with the program at `path`, started with `args`. Returns only when the
// program could not be started, with the reason.
std::string exec_program(const std::filesystem::path& path, const std::vector<std::string>& args);

}  // namespace framework

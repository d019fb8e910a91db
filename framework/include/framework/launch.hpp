#pragma once
// How this process was started: its arguments (program path first) and working directory.

#include <string>
#include <vector>

namespace framework {

struct LaunchArgs {
    std::vector<std::string> args;
    std::string cwd;

    static LaunchArgs of_process(int argc, char** argv);
};

}  // namespace framework

// A program for the crash reporter's tests: starts error reporting as the shell does, prints its
// child processes, then does what WEXLY_PROBE_ACTION says ("segv", "abort", "throw"; else exits 0).

#include "framework/services/error_reporting.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// Walks the numeric entries of /proc and joins with commas the ids whose parent is `parent`.
// Zombies are left out, since they have already ended. The result is empty when nothing matches or
// /proc cannot be opened.
std::string children_of(pid_t parent) {
    std::string out;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may hold spaces or a ')' itself, so the
        // fields are read after the last ')'. "12 (a) b) S 7" gives state S and parent 7. A
        // process that ended since readdir leaves an empty line and is skipped.
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
            out += (out.empty() ? "" : ",") + name;
    }
    if (proc) closedir(proc);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dsn = std::getenv("SENTRY_DSN");
    auto reporter = std::make_shared<framework::ErrorReporter>(
        "wexly-desktop@0.4.1", dsn ? std::optional<std::string>(dsn) : std::nullopt);
    if (reporter->active()) {
        (void)framework::start_crash_reporter(argc, argv, reporter);
        framework::capture_fatal_errors(reporter);
    }
    std::printf("children=%s\n", children_of(getpid()).c_str());
    // The actions below can end the process without flushing stdio, and output to a pipe is
    // buffered, so the line must go out now.
    std::fflush(stdout);

    std::string action = std::getenv("WEXLY_PROBE_ACTION") ? std::getenv("WEXLY_PROBE_ACTION") : "";
    if (action == "segv") *static_cast<volatile int*>(nullptr) = 1;
    if (action == "abort") std::abort();
    if (action == "throw") throw std::runtime_error("probe failure");
    return 0;
}

/*
 * Builds the GTK backend's options from the command line, the environment and build-time switches.
 */
#include "framework/gtk.hpp"
#include "framework/platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace framework {

std::shared_ptr<Backend> make_platform_backend(int argc, char** argv) {
    GtkOptions options;
    options.devtools = WEXLY_DEVTOOLS_BUILD;
    if (const char* probe = std::getenv("WEXLY_STARTUP_PROBE"); probe && WEXLY_AUTOMATION_BUILD)
        options.startup_probe = probe;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        // Index 0 is the program name, so it is not read as a switch. A build without automation
        // prints a notice and starts anyway.
        if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
            if (WEXLY_AUTOMATION_BUILD) options.automation = true;
            else std::fprintf(stderr, "--automation is not available in this build\n");
        }
    }
    return make_gtk_backend(std::move(options));
}

}  // namespace framework

#include "framework/gtk.hpp"
#include "framework/platform.hpp"

#include <cstdio>
#include <cstring>

namespace framework {

std::shared_ptr<Backend> make_platform_backend(int argc, char** argv) {
    GtkOptions options;
    options.devtools = WEXLY_DEVTOOLS_BUILD;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
            if (WEXLY_AUTOMATION_BUILD) options.automation = true;
            else std::fprintf(stderr, "--automation is not available in this build\n");
        }
    }
    return make_gtk_backend(std::move(options));
}

}  // namespace framework

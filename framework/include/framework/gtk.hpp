#pragma once
// The real window: GTK 3 with a WebKitGTK web view per window.

#include "framework/app.hpp"

namespace framework {

struct GtkOptions {
    // Let WebKitWebDriver drive the windows (test builds only).
    bool automation = false;
    // Developer tools and their hot key.
    bool devtools = false;
    // The program's arguments, for restarting.
    std::vector<std::string> argv;
};

std::shared_ptr<Backend> make_gtk_backend(GtkOptions options);

}  // namespace framework

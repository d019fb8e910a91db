#pragma once
// The real window: GTK 3 with a WebKitGTK web view per window.

#include "framework/app.hpp"

namespace framework {

struct GtkOptions {
    // Let WebKitWebDriver drive the windows (test builds only).
    bool automation = false;
    // Developer tools and their hot key.
    bool devtools = false;
    // Start-up measurement (test builds): "page" reports when the first page script ran, the page
    // load finished and the first screen showed, as monotonic nanoseconds on standard error;
    // "blank" does the same for a blank built-in page in place of the front end.
    std::string startup_probe;
    // The program's arguments, for restarting.
    std::vector<std::string> argv;
};

std::shared_ptr<Backend> make_gtk_backend(GtkOptions options);

}  // namespace framework

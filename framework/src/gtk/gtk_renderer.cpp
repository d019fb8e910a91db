// The web view's renderer for the machine the program runs on, chosen before WebKit starts.

#include "gtk_internal.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace framework::gtk {

namespace {

bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

}  // namespace

void choose_renderer() {
    // Without a GPU render node, WebKit's DMA-BUF renderer draws through a software GL stack: the
    // first screen takes about twice as long and the process tree holds ~100 MB more than with the
    // shared-memory path. A setting the user made (either way) stands.
    if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || has_render_node()) return;
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace framework::gtk

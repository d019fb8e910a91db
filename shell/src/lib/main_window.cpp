#include "main_window.hpp"

namespace shell {

std::shared_ptr<framework::Window> main_window(framework::App& app) {
    auto window = app.get_window("main");
    if (!window || !window->has_webview()) return nullptr;
    return window;
}

}  // namespace shell

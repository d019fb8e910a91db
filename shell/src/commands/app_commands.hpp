#pragma once
// Application and window commands.

#include "lib/dispatcher.hpp"

namespace shell {

Result quit_app(App& app, const json& args);
// Shows, un-minimises (failure ignored) and focuses the main window; no main window answers null.
Result show_window(App& app, const json& args);
Result hide_window(App& app, const json& args);
Result get_app_version(App& app, const json& args);
// Opens a web or mail address with the user's default application.
Result open_url_external(App& app, const json& args);

}  // namespace shell

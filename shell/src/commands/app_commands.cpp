/*
 * Four of these commands act directly on the app or its main window, or return the bundled
 * version, while the fifth passes a web address to the system. Show and hide treat a missing main
 * window as success.
 */
#include "app_commands.hpp"

#include "bundle/context.hpp"
#include "framework/args.hpp"
#include "framework/services/shell_open.hpp"
#include "lib/main_window.hpp"

namespace shell {

Result quit_app(App& app, const json&) {
    app.exit(0);
    return Result::ok();
}

Result show_window(App& app, const json&) {
    auto window = main_window(app);
    if (!window) return Result::ok();
    if (auto st = window->show(); !st.ok()) return Result::err(st.error);
    (void)window->unminimize();
    if (auto st = window->set_focus(); !st.ok()) return Result::err(st.error);
    return Result::ok();
}

Result hide_window(App& app, const json&) {
    auto window = main_window(app);
    if (!window) return Result::ok();
    if (auto st = window->hide(); !st.ok()) return Result::err(st.error);
    return Result::ok();
}

Result get_app_version(App&, const json&) { return Result::ok(bundle::kVersion); }

Result open_url_external(App& app, const json& args) {
    auto url = framework::arg_string(args, "url", "open_url_external");
    if (!url) return Result::err(url.error());
    // The check runs before the opener is looked up, so a refused address reports the check's own
    // error even when no shell service is registered.
    if (auto st = framework::check_external_url(*url); !st.ok()) return Result::err(st.error);
    auto* opener = app.service<framework::ShellOpenService>();
    if (!opener) return Result::err("the shell service is not registered");
    auto st = opener->open(*url);
    return st.ok() ? Result::ok() : Result::err(st.error);
}

}  // namespace shell

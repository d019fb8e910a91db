/*
 * Opens a URL with the desktop's default handler through GIO. The "open" command takes its URL
 * from the argument named "path" and passes it to open, which applies check_open_url before the
 * opener stored by the constructor runs.
 */
#include "framework/services/shell_open.hpp"

#include "framework/args.hpp"

#include <gio/gio.h>

namespace framework {

Status open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // The message is copied into a string first, because freeing the GError also frees its
        // text.
        std::string text = error ? error->message : "failed to open " + url;
        if (error) g_error_free(error);
        return Status::failure(text);
    }
    return Status::success();
}

ShellOpenService::ShellOpenService() : opener_(open_with_default_handler) {}

Status ShellOpenService::open(const std::string& url) {
    // A refused URL returns here, so the opener never sees it.
    if (Status allowed = check_open_url(url); !allowed.ok()) return allowed;
    return opener_(url);
}

std::map<std::string, ServiceCommand> ShellOpenService::commands() {
    return {{"open", sync_command(CommandKind::Task, [this](App&, const Invocation& inv) {
                 auto path = arg_string(inv.args, "path", "open");
                 if (!path) return Result::err(path.error());
                 Status st = open(*path);
                 return st.ok() ? Result::ok() : Result::err(st.error);
             })}};
}

}  // namespace framework

/*
 * Builds the grant that decides which commands the front end may call, from constant data alone.
 * The allow list maps a service name to its permitted command names, and two file scopes go with
 * it: a general list of path patterns and separate lists for single fs commands. Each call returns
 * a fresh object, which build_app_context stores in the configuration. The test in
 * context_test.cpp pins the number of commands and of general patterns, so a change here needs one
 * there.
 */
#include "bundle/context.hpp"

namespace bundle {

framework::Capability app_capability() {
    framework::Capability c;
    c.identifier = "main-capability";
    // Must equal the label that main_window() in context.cpp gives its window; with another label
    // there, the commands granted here would no longer apply to it.
    c.windows = {"main"};
    c.local_pages_only = true;
    // Names count per service, not globally: "open" is listed under dialog, fs and shell, and each
    // of them is a grant of its own. A command left out is refused, as the tests expect for dialog
    // "confirm" and window "set_size". The lists below add up to 165 commands.
    c.allow = {
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                 "supports_multiple_windows", "version", "framework_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                  "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                  "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                  "set_text", "text"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
                  "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
                  "set_visible"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "print", "webview_position", "webview_size"}},
        {"window", {// getters
                    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                    "inner_position", "inner_size", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
                    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                    "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                    "primary_monitor", "scale_factor", "scene_identifier", "theme", "title",
                    // actions
                    "close", "hide", "show", "set_focus", "set_title", "maximize", "minimize", "unmaximize",
                    "unminimize", "start_dragging", "internal_toggle_maximize"}},
        {"deep-link", {"get_current"}},
        {"dialog", {"message", "open", "save"}},
        {"fs", {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
                "read_text_file_lines_next", "write", "write_file"}},
        {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                          "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                          "register_action_types", "register_listener", "remove_active", "request_permission",
                          "show"}},
        {"os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
        {"process", {"exit", "restart"}},
        {"shell", {"open"}},
        {"sql", {"load", "execute", "select", "close"}},
        {"store", {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset",
                   "save", "set", "values"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
    };
    // The application directories, each folder and everything below it. The data and local data
    // folders are the same folder on Linux, so those entries repeat.
    for (const char* dir : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"})
        for (const char* suffix : {"", "/*", "/**"}) c.fs_scope.push_back({std::string(dir) + suffix});
    // These three of the ten fs commands get a list of their own with the single pattern "**". It
    // is held apart from fs_scope, which keeps its 15 patterns: five folders with three suffixes
    // each. The names are spelled as in the fs list above.
    for (const char* cmd : {"open", "write", "write_file"}) c.fs_command_scope[cmd] = {{"**"}};
    return c;
}

}  // namespace bundle

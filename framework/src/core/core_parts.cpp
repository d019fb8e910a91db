/*
 * Builds the framework's built-in services as tables that map a command name to a handler. Each
 * *_part function fills one table and wraps it in a NamedPart, and make_core_parts collects them.
 * Window commands go through window_getter or window_action, which find the addressed window
 * first, so most handlers deal only with a live Window. Failures travel back as Result errors
 * carrying a text for the page.
 */
#include "core_parts.hpp"

#include "framework/args.hpp"

#include <filesystem>

namespace framework {
namespace {

namespace fs = std::filesystem;

// A service that is nothing but a name and a command table. commands() hands out a copy, so the
// part keeps its own table however often it is asked.
class NamedPart : public Service {
public:
    NamedPart(std::string name, std::map<std::string, ServiceCommand> commands)
        : name_(std::move(name)), commands_(std::move(commands)) {}
    std::string name() const override { return name_; }
    std::map<std::string, ServiceCommand> commands() override { return commands_; }

private:
    std::string name_;
    std::map<std::string, ServiceCommand> commands_;
};

// The window a window command addresses: the `label` argument, else the calling window.
Expected<std::shared_ptr<Window>> target_window(App& app, const Invocation& inv) {
    std::string label = inv.window_label;
    // A `label` that is not a string is ignored and the calling window is used. contains() has to
    // come first, because operator[] on a const json requires the key to exist.
    if (inv.args.contains("label") && inv.args["label"].is_string()) label = inv.args["label"].get<std::string>();
    auto window = app.get_window(label);
    if (!window) return fail("window not found");
    return window;
}

// Wraps a function that reads one value from a window. The only error it can return itself is that
// of a window not found; the shared pointer in `w` keeps the window alive during the call.
ServiceCommand window_getter(std::function<json(Window&)> get) {
    return sync_command(CommandKind::AtOnce, [get](App& app, const Invocation& inv) {
        auto w = target_window(app, inv);
        if (!w) return Result::err(w.error());
        return Result::ok(get(**w));
    });
}

// Like window_getter, but for handlers that change the window: the Status decides the outcome, and
// success carries no value.
ServiceCommand window_action(std::function<Status(Window&, const Invocation&)> act) {
    return sync_command(CommandKind::AtOnce, [act](App& app, const Invocation& inv) {
        auto w = target_window(app, inv);
        if (!w) return Result::err(w.error());
        Status st = act(**w, inv);
        return st.ok() ? Result::ok() : Result::err(st.error);
    });
}

json size_json(std::pair<double, double> s) { return {{"width", s.first}, {"height", s.second}}; }
json pos_json(std::pair<double, double> p) { return {{"x", p.first}, {"y", p.second}}; }

std::unique_ptr<Service> window_part() {
    std::map<std::string, ServiceCommand> c;
    // Captures which field to read, not its value, so each call sees the window's configuration as
    // it is then.
    auto flag = [](bool WindowConfig::*m) { return window_getter([m](Window& w) { return json(w.config().*m); }); };
    c["is_fullscreen"] = window_getter([](Window& w) { return json(w.is_fullscreen()); });
    c["is_maximized"] = window_getter([](Window& w) { return json(w.is_maximized()); });
    c["is_minimized"] = window_getter([](Window& w) { return json(w.is_minimized()); });
    c["is_visible"] = window_getter([](Window& w) { return json(w.is_visible()); });
    c["is_focused"] = window_getter([](Window& w) { return json(w.is_focused()); });
    // A fixed answer still goes through window_getter, so an unknown label gives an error and not
    // true.
    c["is_enabled"] = window_getter([](Window&) { return json(true); });
    c["is_always_on_top"] = flag(&WindowConfig::always_on_top);
    c["is_closable"] = flag(&WindowConfig::closable);
    c["is_decorated"] = flag(&WindowConfig::decorations);
    c["is_maximizable"] = flag(&WindowConfig::maximizable);
    c["is_minimizable"] = flag(&WindowConfig::minimizable);
    c["is_resizable"] = flag(&WindowConfig::resizable);
    c["title"] = window_getter([](Window& w) { return json(w.title()); });
    c["theme"] = window_getter([](Window&) { return json("light"); });
    c["scale_factor"] = window_getter([](Window& w) { return json(w.scale_factor()); });
    c["inner_size"] = window_getter([](Window& w) { return size_json(w.inner_size()); });
    c["outer_size"] = window_getter([](Window& w) { return size_json(w.inner_size()); });
    c["inner_position"] = window_getter([](Window& w) { return pos_json(w.outer_position()); });
    c["outer_position"] = window_getter([](Window& w) { return pos_json(w.outer_position()); });
    // Addresses no single window, so it bypasses window_getter and ignores `label`.
    c["get_all_windows"] = sync_command(CommandKind::AtOnce, [](App& app, const Invocation&) {
        json labels = json::array();
        for (auto& w : app.windows()) labels.push_back(w->label());
        return Result::ok(labels);
    });
    // No monitor data is offered: the single monitors are null and the list is empty, which
    // callers have to accept as an answer.
    c["current_monitor"] = window_getter([](Window&) { return json(nullptr); });
    c["primary_monitor"] = window_getter([](Window&) { return json(nullptr); });
    c["available_monitors"] = window_getter([](Window&) { return json::array(); });
    c["show"] = window_action([](Window& w, const Invocation&) { return w.show(); });
    c["hide"] = window_action([](Window& w, const Invocation&) { return w.hide(); });
    c["close"] = window_action([](Window& w, const Invocation&) { return w.close(); });
    c["set_focus"] = window_action([](Window& w, const Invocation&) { return w.set_focus(); });
    c["maximize"] = window_action([](Window& w, const Invocation&) { return w.maximize(); });
    c["unmaximize"] = window_action([](Window& w, const Invocation&) { return w.unmaximize(); });
    c["minimize"] = window_action([](Window& w, const Invocation&) { return w.minimize(); });
    c["unminimize"] = window_action([](Window& w, const Invocation&) { return w.unminimize(); });
    c["start_dragging"] = window_action([](Window& w, const Invocation&) { return w.start_dragging(); });
    c["internal_toggle_maximize"] = window_action([](Window& w, const Invocation&) { return w.toggle_maximize(); });
    c["set_title"] = window_action([](Window& w, const Invocation& inv) {
        // The new title arrives under the key `value`; a missing or non-string one leaves the
        // title untouched.
        auto title = arg_string(inv.args, "value", "set_title");
        return title ? w.set_title(*title) : Status::failure(title.error());
    });
    return std::make_unique<NamedPart>("window", std::move(c));
}

std::unique_ptr<Service> event_part() {
    std::map<std::string, ServiceCommand> c;
    c["listen"] = sync_command(CommandKind::AtOnce, [](App& app, const Invocation& inv) {
        auto event = arg_string(inv.args, "event", "listen");
        if (!event) return Result::err(event.error());
        // Listeners belong to the calling window, so a `label` argument has no effect here, unlike
        // in the window commands.
        auto window = app.get_window(inv.window_label);
        if (!window) return Result::err("window not found");
        // The id returned here is what the page later passes to unlisten as `eventId`.
        return Result::ok(window->add_page_listener(*event));
    });
    c["unlisten"] = sync_command(CommandKind::AtOnce, [](App& app, const Invocation& inv) {
        // Negative and fractional numbers are refused, as the id is read as a 64-bit unsigned
        // integer below.
        if (!inv.args.contains("eventId") || !inv.args["eventId"].is_number_unsigned())
            return Result::err(argument_error("unlisten", "eventId", "expected an unsigned integer"));
        // A window that is already gone has nothing left to remove, so that case counts as
        // success.
        if (auto window = app.get_window(inv.window_label))
            window->remove_page_listener(inv.args["eventId"].get<std::uint64_t>());
        return Result::ok();
    });
    // Serves two command names, so errors take theirs from inv.command and not from a literal.
    auto emit = [](App& app, const Invocation& inv) {
        auto event = arg_string(inv.args, "event", inv.command);
        if (!event) return Result::err(event.error());
        // A missing payload is sent as null. value() would throw on args that are not an object,
        // but arg_string has already turned those away.
        Status st = app.emit(*event, inv.args.value("payload", json(nullptr)));
        return st.ok() ? Result::ok() : Result::err(st.error);
    };
    c["emit"] = sync_command(CommandKind::AtOnce, emit);
    c["emit_to"] = sync_command(CommandKind::AtOnce, emit);
    return std::make_unique<NamedPart>("event", std::move(c));
}

std::unique_ptr<Service> app_part() {
    std::map<std::string, ServiceCommand> c;
    // Takes a pointer to a text field of PackageInfo and reads it from the configuration at each
    // call.
    auto field = [](std::string PackageInfo::*m) {
        return sync_command(CommandKind::AtOnce,
                            [m](App& app, const Invocation&) { return Result::ok(app.config().package.*m); });
    };
    c["version"] = field(&PackageInfo::version);
    c["name"] = field(&PackageInfo::product_name);
    c["identifier"] = field(&PackageInfo::identifier);
    c["framework_version"] = sync_command(CommandKind::AtOnce, [](App&, const Invocation&) { return Result::ok("1.0.0"); });
    c["bundle_type"] = sync_command(CommandKind::AtOnce, [](App&, const Invocation&) { return Result::ok("deb"); });
    c["supports_multiple_windows"] =
        sync_command(CommandKind::AtOnce, [](App&, const Invocation&) { return Result::ok(true); });
    return std::make_unique<NamedPart>("app", std::move(c));
}

// Wraps an operation on the `path` argument. The operations passed in work on the text of the path
// alone and do not look at the disk, so the path need not exist.
ServiceCommand path_op(std::function<Result(const fs::path&)> op) {
    return sync_command(CommandKind::AtOnce, [op](App&, const Invocation& inv) {
        auto p = arg_string(inv.args, "path", inv.command);
        if (!p) return Result::err(p.error());
        return op(fs::path(*p));
    });
}

std::unique_ptr<Service> path_part() {
    std::map<std::string, ServiceCommand> c;
    // Follows fs::path: "/a/b.txt" gives "b.txt", but "/a/b/" ends in a slash and gives an empty
    // text.
    c["basename"] = path_op([](const fs::path& p) { return Result::ok(p.filename().string()); });
    c["dirname"] = path_op([](const fs::path& p) { return Result::ok(p.parent_path().string()); });
    c["extname"] = path_op([](const fs::path& p) {
        auto e = p.extension().string();
        // Drops the leading dot, so "a.tar.gz" gives "gz". The empty case is kept apart because
        // substr(1) would throw on it; ".profile" counts as a name without an extension.
        return Result::ok(e.empty() ? e : e.substr(1));
    });
    c["is_absolute"] = path_op([](const fs::path& p) { return Result::ok(p.is_absolute()); });
    // Purely lexical: "a/../b" becomes "b" even where "a" is a symbolic link leading elsewhere.
    c["normalize"] = path_op([](const fs::path& p) { return Result::ok(p.lexically_normal().string()); });
    auto join = [](App&, const Invocation& inv) {
        if (!inv.args.contains("paths") || !inv.args["paths"].is_array())
            return Result::err(argument_error(inv.command, "paths", "expected a sequence"));
        fs::path out;
        for (const auto& part : inv.args["paths"]) {
            if (!part.is_string()) return Result::err(argument_error(inv.command, "paths", "expected texts"));
            // Appending an absolute part discards what came before it: "a" followed by "/b" gives
            // "/b".
            out /= part.get<std::string>();
        }
        // Must come before the normalizing step: from /a/b, "../x" first becomes /a/b/../x and
        // then /a/x. The other way round, the ".." would stay in the result.
        if (inv.command == "resolve") out = fs::absolute(out);
        return Result::ok(out.lexically_normal().string());
    };
    c["join"] = sync_command(CommandKind::AtOnce, join);
    c["resolve"] = sync_command(CommandKind::AtOnce, join);
    c["resolve_directory"] = sync_command(CommandKind::AtOnce, [](App& app, const Invocation& inv) {
        auto dir = arg_string(inv.args, "directory", "resolve_directory");
        if (!dir) return Result::err(dir.error());
        const AppDirs& d = app.dirs();
        // Maps names to members and not to paths, so the one static table holds no App's folders
        // and the values come from `d` at each call.
        static const std::map<std::string, fs::path AppDirs::*> names = {
            {"AppConfig", &AppDirs::config}, {"AppData", &AppDirs::data}, {"AppLocalData", &AppDirs::local_data},
            {"AppCache", &AppDirs::cache}, {"AppLog", &AppDirs::log}};
        fs::path base;
        if (auto it = names.find(*dir); it != names.end()) base = d.*(it->second);
        else if (*dir == "Temp") base = fs::temp_directory_path();
        else if (*dir == "Home") base = getenv("HOME") ? getenv("HOME") : "/";
        else return Result::err("unknown directory " + *dir);
        // Optional: when `path` is missing or not a string, the folder itself is the answer.
        if (inv.args.contains("path") && inv.args["path"].is_string()) base /= inv.args["path"].get<std::string>();
        return Result::ok(base.string());
    });
    return std::make_unique<NamedPart>("path", std::move(c));
}

std::unique_ptr<Service> webview_part() {
    std::map<std::string, ServiceCommand> c;
    c["internal_toggle_devtools"] = window_action([](Window& w, const Invocation&) {
        // The task holds the window weakly, so it does not prolong the window's life; if the
        // window is gone when the task runs, nothing happens. The page's answer reflects what
        // on_main returned, not the toggling itself.
        std::weak_ptr<Window> weak = w.shared_from_this();
        return w.app().on_main([weak] {
            if (auto window = weak.lock()) window->backend().toggle_devtools();
        });
    });
    return std::make_unique<NamedPart>("webview", std::move(c));
}

}  // namespace

std::vector<std::unique_ptr<Service>> make_core_parts() {
    std::vector<std::unique_ptr<Service>> parts;
    parts.push_back(window_part());
    parts.push_back(event_part());
    parts.push_back(app_part());
    parts.push_back(path_part());
    parts.push_back(webview_part());
    // These services exist by name but have empty tables, so they offer no command.
    for (const char* name : {"image", "menu", "resources", "tray"})
        parts.push_back(std::make_unique<NamedPart>(name, std::map<std::string, ServiceCommand>{}));
    return parts;
}

}  // namespace framework

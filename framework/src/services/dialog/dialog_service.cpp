#include "framework/services/dialog.hpp"

#include "framework/args.hpp"

#include <filesystem>

namespace framework {

void ScriptedDialogs::answer_save(PickedPath path) {
    std::lock_guard lock(mutex_);
    save_answers_.push_back(std::move(path));
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void ScriptedDialogs::message(const MessageDialogOptions& options, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back({"message", options, {}});
    }
    done();
}

void ScriptedDialogs::save(const SaveDialogOptions& options, std::function<void(PickedPath)> done) {
    PickedPath answer;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back({"save", {}, options});
        if (!save_answers_.empty()) {
            answer = std::move(save_answers_.front());
            save_answers_.pop_front();
        }
    }
    done(std::move(answer));
}

namespace {

bool read_text(const json& obj, const char* key, std::string& out, const std::string& command, std::string& error) {
    if (!obj.contains(key) || obj[key].is_null()) return true;
    if (!obj[key].is_string()) {
        error = argument_error(command, key, "expected a text");
        return false;
    }
    out = obj[key].get<std::string>();
    return true;
}

bool read_flag(const json& obj, const char* key, bool& out, const std::string& command, std::string& error) {
    if (!obj.contains(key) || obj[key].is_null()) return true;
    if (!obj[key].is_boolean()) {
        error = argument_error(command, key, "expected a boolean");
        return false;
    }
    out = obj[key].get<bool>();
    return true;
}

// The page's options object: the arguments themselves or their "options".
const json& options_of(const json& args) {
    return args.contains("options") && args["options"].is_object() ? args["options"] : args;
}

template <class Filter>
bool read_filters(const json& o, std::vector<Filter>& out, const std::string& command, std::string& error) {
    if (!o.contains("filters") || o["filters"].is_null()) return true;
    if (!o["filters"].is_array()) {
        error = argument_error(command, "filters", "expected a sequence");
        return false;
    }
    for (const auto& f : o["filters"]) {
        if (!f.is_object() || !f.value("name", json()).is_string() || !f.value("extensions", json()).is_array()) {
            error = argument_error(command, "filters", "expected {name, extensions} entries");
            return false;
        }
        Filter filter{f["name"].get<std::string>(), {}};
        for (const auto& e : f["extensions"]) {
            if (!e.is_string()) {
                error = argument_error(command, "filters", "extensions must be texts");
                return false;
            }
            filter.extensions.push_back(e.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return true;
}

}  // namespace

std::optional<OpenDialogOptions> parse_open_options(const json& args, std::string& error) {
    const json& o = options_of(args);
    OpenDialogOptions out;
    std::string start;
    if (!read_text(o, "title", out.title, "open", error) || !read_text(o, "defaultPath", start, "open", error) ||
        !read_flag(o, "multiple", out.multiple, "open", error) ||
        !read_flag(o, "directory", out.pick_folders, "open", error) || !read_filters(o, out.filters, "open", error))
        return std::nullopt;
    if (!start.empty()) out.directory = std::filesystem::path(start);
    return out;
}

std::optional<SaveDialogOptions> parse_save_options(const json& args, std::string& error) {
    const json& o = options_of(args);
    SaveDialogOptions out;
    if (!read_text(o, "title", out.title, "save", error) || !read_text(o, "defaultPath", out.default_path, "save", error) ||
        !read_filters(o, out.filters, "save", error))
        return std::nullopt;
    return out;
}

void DialogService::start(App& app, const json&) {
    if (!presenter_) presenter_ = app.backend().dialogs();
    if (!presenter_) presenter_ = std::make_shared<ScriptedDialogs>();
}

void DialogService::message(App& app, MessageDialogOptions options, std::function<void()> done) {
    auto presenter = presenter_;
    (void)app.on_main([presenter, options = std::move(options), done = std::move(done)] {
        presenter->message(options, [done] {
            if (done) done();
        });
    });
}

void DialogService::save(App& app, SaveDialogOptions options, std::function<void(PickedPath)> done) {
    auto presenter = presenter_;
    App* a = &app;
    (void)app.on_main([presenter, a, options = std::move(options), done = std::move(done)] {
        presenter->save(options, [a, done](PickedPath path) {
            // Writing beyond the application folders is allowed only to what the user picked here.
            if (path) a->fs_grants().grant(*path);
            done(std::move(path));
        });
    });
}

std::map<std::string, ServiceCommand> DialogService::commands() {
    std::map<std::string, ServiceCommand> c;
    c["message"] = {CommandKind::AtOnce, [this](App& app, Invocation inv) {
        std::string error;
        MessageDialogOptions options;
        auto text = arg_string(inv.args, "message", "message", error);
        if (!text) return inv.respond(Result::err(error));
        options.message = *text;
        if (!read_text(inv.args, "title", options.title, "message", error) ||
            !read_text(inv.args, "kind", options.kind, "message", error) ||
            !read_text(inv.args, "okLabel", options.ok_label, "message", error))
            return inv.respond(Result::err(error));
        auto respond = inv.respond;
        message(app, std::move(options), [respond] { respond(Result::ok()); });
    }};
    c["open"] = {CommandKind::AtOnce, [](App& app, Invocation inv) {
        std::string error;
        auto options = parse_open_options(inv.args, error);
        if (!options) return inv.respond(Result::err(error));
        auto respond = inv.respond;
        (void)app.on_main([&app, options = std::move(*options), respond] {
            FileDialogPlatform* panels = app.file_dialogs();
            if (!panels) return respond(Result::err("dialog|open is not available on this platform"));
            bool multiple = options.multiple;
            Status shown = panels->show_open(app, options, [respond, multiple](OpenDialogAnswer answer) {
                json paths = json::array();
                if (answer)
                    for (const auto& picked : *answer) paths.push_back(picked.path ? picked.path->string() : picked.uri);
                if (paths.empty()) return respond(Result::ok());
                respond(multiple ? Result::ok(paths) : Result::ok(paths.front()));
            });
            if (!shown.ok()) respond(Result::err(shown.error));
        });
    }};
    c["save"] = {CommandKind::AtOnce, [this](App& app, Invocation inv) {
        std::string error;
        auto options = parse_save_options(inv.args, error);
        if (!options) return inv.respond(Result::err(error));
        auto respond = inv.respond;
        save(app, std::move(*options), [respond](PickedPath path) {
            respond(path ? Result::ok(*path) : Result::ok());
        });
    }};
    return c;
}

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace framework

/*
 * Shows message, open and save dialogs and passes the answers to callbacks. A page command parses
 * its arguments first, answers at once if they are refused, and otherwise moves the work to the
 * main thread. Messages and saves go to the presenter settled in start(), which must therefore run
 * before them unless one was already set; open goes to the app's file dialog platform.
 * ScriptedDialogs is the last-resort presenter: it records what it is asked to show and answers
 * immediately.
 */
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
    // Called after the lock is released, so the callback may itself call shown() or open another
    // dialog.
    done();
}

// Queued answers are used first in, first out. With two queued, the third save gets an empty path,
// which callers treat as nothing picked.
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

// Each reader leaves `out` as it is when the key is absent or null.
Status read_text(const json& obj, const char* key, std::string& out, const std::string& command) {
    // The presence check must come first: indexing a const json object with a missing key is
    // undefined.
    if (!obj.contains(key) || obj[key].is_null()) return Status::success();
    if (!obj[key].is_string()) return Status::failure(argument_error(command, key, "expected a text"));
    out = obj[key].get<std::string>();
    return Status::success();
}

Status read_flag(const json& obj, const char* key, bool& out, const std::string& command) {
    if (!obj.contains(key) || obj[key].is_null()) return Status::success();
    if (!obj[key].is_boolean()) return Status::failure(argument_error(command, key, "expected a boolean"));
    out = obj[key].get<bool>();
    return Status::success();
}

// The page's options object: the arguments themselves or their "options".
const json& options_of(const json& args) {
    // An "options" value that is not an object is ignored and the arguments themselves are read.
    // The result refers into `args`, so `args` must outlive it.
    return args.contains("options") && args["options"].is_object() ? args["options"] : args;
}

template <class Filter>
Status read_filters(const json& o, std::vector<Filter>& out, const std::string& command) {
    if (!o.contains("filters") || o["filters"].is_null()) return Status::success();
    if (!o["filters"].is_array()) return Status::failure(argument_error(command, "filters", "expected a sequence"));
    for (const auto& f : o["filters"]) {
        // The null default makes a missing key fail the same test as one of the wrong type. The
        // object check has to come first because value() throws on other kinds of json.
        if (!f.is_object() || !f.value("name", json()).is_string() || !f.value("extensions", json()).is_array())
            return Status::failure(argument_error(command, "filters", "expected {name, extensions} entries"));
        Filter filter{f["name"].get<std::string>(), {}};
        for (const auto& e : f["extensions"]) {
            if (!e.is_string())
                return Status::failure(argument_error(command, "filters", "extensions must be texts"));
            filter.extensions.push_back(e.get<std::string>());
        }
        // Entries before a bad one stay in `out`; the parse functions discard the whole result on
        // failure.
        out.push_back(std::move(filter));
    }
    return Status::success();
}

// The readers run in the order given (a braced list is evaluated left to right); the first refusal answers.
Status first_failure(std::initializer_list<Status> steps) {
    // All the readers have already run when this loop starts, so a failure does not stop the later
    // ones. It only decides which error is reported: with a bad title and bad filters, the
    // title's.
    for (const Status& st : steps)
        if (!st.ok()) return st;
    return Status::success();
}

}  // namespace

Expected<OpenDialogOptions> parse_open_options(const json& args) {
    const json& o = options_of(args);
    OpenDialogOptions out;
    std::string start;
    Status st = first_failure({read_text(o, "title", out.title, "open"), read_text(o, "defaultPath", start, "open"),
                               read_flag(o, "multiple", out.multiple, "open"),
                               read_flag(o, "directory", out.pick_folders, "open"),
                               read_filters(o, out.filters, "open")});
    if (!st.ok()) return fail(st.error);
    // For open, "defaultPath" is the starting folder, and an empty text leaves it unset. For save
    // it is kept as text in default_path.
    if (!start.empty()) out.directory = std::filesystem::path(start);
    return out;
}

Expected<SaveDialogOptions> parse_save_options(const json& args) {
    const json& o = options_of(args);
    SaveDialogOptions out;
    Status st = first_failure({read_text(o, "title", out.title, "save"),
                               read_text(o, "defaultPath", out.default_path, "save"),
                               read_filters(o, out.filters, "save")});
    if (!st.ok()) return fail(st.error);
    return out;
}

void DialogService::start(App& app, const json&) {
    // A presenter that is already set wins, then the backend's own, then the scripted one, so
    // presenter_ is not null after this.
    if (!presenter_) presenter_ = app.backend().dialogs();
    if (!presenter_) presenter_ = std::make_shared<ScriptedDialogs>();
}

void DialogService::message(App& app, MessageDialogOptions options, std::function<void()> done) {
    // The task holds its own shared pointer, so the presenter stays alive until the dialog is
    // done, even if the service goes first.
    auto presenter = presenter_;
    (void)app.on_main([presenter, options = std::move(options), done = std::move(done)] {
        presenter->message(options, [done] {
            // Callers may pass no callback; calling an empty std::function would throw.
            if (done) done();
        });
    });
}

void DialogService::save(App& app, SaveDialogOptions options, std::function<void(PickedPath)> done) {
    auto presenter = presenter_;
    // Only a pointer is kept, so the app must outlive the pending dialog.
    App* a = &app;
    (void)app.on_main([presenter, a, options = std::move(options), done = std::move(done)] {
        presenter->save(options, [a, done](PickedPath path) {
            // Writing beyond the application folders is allowed only to what the user picked here.
            if (path) a->fs_grants().grant(*path);
            // The grant comes before this call, so the callback can already use the picked path
            // with the scoped file commands.
            done(std::move(path));
        });
    });
}

std::map<std::string, ServiceCommand> DialogService::commands() {
    std::map<std::string, ServiceCommand> c;
    c["message"] = {CommandKind::AtOnce, [this](App& app, Invocation inv) {
        MessageDialogOptions options;
        // Only the text is required. The other three keep their defaults when absent or null.
        auto text = arg_string(inv.args, "message", "message");
        if (!text) return inv.respond(Result::err(text.error()));
        options.message = *text;
        Status st = first_failure({read_text(inv.args, "title", options.title, "message"),
                                   read_text(inv.args, "kind", options.kind, "message"),
                                   read_text(inv.args, "okLabel", options.ok_label, "message")});
        if (!st.ok()) return inv.respond(Result::err(st.error));
        // The answer comes after this handler has returned, so the callback keeps its own copy of
        // the responder.
        auto respond = inv.respond;
        message(app, std::move(options), [respond] { respond(Result::ok()); });
    }};
    c["open"] = {CommandKind::AtOnce, [](App& app, Invocation inv) {
        auto options = parse_open_options(inv.args);
        if (!options) return inv.respond(Result::err(options.error()));
        auto respond = inv.respond;
        (void)app.on_main([&app, options = std::move(*options), respond] {
            FileDialogPlatform* panels = app.file_dialogs();
            if (!panels) return respond(Result::err("dialog|open is not available on this platform"));
            // Copied out because the callback may run after this task and its options are gone.
            bool multiple = options.multiple;
            // A platform that returns a failure must not call the callback as well, or the page
            // would be answered twice.
            Status shown = panels->show_open(app, options, [respond, multiple](OpenDialogAnswer answer) {
                json paths = json::array();
                if (answer)
                    for (const auto& picked : *answer) paths.push_back(picked.path ? picked.path->string() : picked.uri);
                // Cancelling and picking nothing both answer without a value. One picked file is a
                // bare text when `multiple` is false and a list of one when it is true.
                if (paths.empty()) return respond(Result::ok());
                respond(multiple ? Result::ok(paths) : Result::ok(paths.front()));
            });
            if (!shown.ok()) respond(Result::err(shown.error));
        });
    }};
    c["save"] = {CommandKind::AtOnce, [this](App& app, Invocation inv) {
        auto options = parse_save_options(inv.args);
        if (!options) return inv.respond(Result::err(options.error()));
        auto respond = inv.respond;
        // Goes through save() rather than straight to the presenter, because that is where the
        // picked path is granted.
        save(app, std::move(*options), [respond](PickedPath path) {
            respond(path ? Result::ok(*path) : Result::ok());
        });
    }};
    return c;
}

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace framework

#pragma once
// Native dialogs: message boxes and the file-open and save panels. The service "dialog" serves the
// page's `message`, `open` and `save`; the shell calls the same dialogs natively. The open panel is
// the backend's FileDialogPlatform; messages and the save panel come from its DialogPresenter (GTK
// dialogs in the real window, scripted answers headless).

#include "framework/app.hpp"
#include "framework/expected.hpp"
#include "framework/file_dialog.hpp"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace framework {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "md", "pdf"
};

struct MessageDialogOptions {
    std::string title;
    std::string message;
    std::string kind = "info";  // "info", "warning" or "error"
    std::string ok_label;       // empty: the platform's own
};

struct SaveDialogOptions {
    std::string title;
    std::string default_path;  // a folder to start in, or a file name or path to preset
    std::vector<FileFilter> filters;
};

using PickedPath = std::optional<std::string>;  // nothing: cancelled

// Shows dialogs. Called on the main thread; calls `done` once, on the main thread.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual void message(const MessageDialogOptions& options, std::function<void()> done) = 0;
    virtual void save(const SaveDialogOptions& options, std::function<void(PickedPath)> done) = 0;
};

// Answers each dialog with the next queued answer (cancelled when none is queued) and records what
// was shown. Safe from any thread.
class ScriptedDialogs : public DialogPresenter {
public:
    struct Shown {
        std::string kind;  // "message" or "save"
        MessageDialogOptions message;
        SaveDialogOptions save;
    };
    void answer_save(PickedPath path);
    std::vector<Shown> shown() const;

    void message(const MessageDialogOptions& options, std::function<void()> done) override;
    void save(const SaveDialogOptions& options, std::function<void(PickedPath)> done) override;

private:
    mutable std::mutex mutex_;
    std::deque<PickedPath> save_answers_;
    std::vector<Shown> shown_;
};

class DialogService : public Service {
public:
    std::string name() const override { return "dialog"; }
    void start(App& app, const json& settings) override;
    std::map<std::string, ServiceCommand> commands() override;

    // Native use, from any thread: the dialog is shown on the main thread and `done` runs there.
    // A path the save dialog returns is granted for writing (FsGrants).
    void message(App& app, MessageDialogOptions options, std::function<void()> done = {});
    void save(App& app, SaveDialogOptions options, std::function<void(PickedPath)> done);

    void set_presenter(std::shared_ptr<DialogPresenter> presenter) { presenter_ = std::move(presenter); }

private:
    std::shared_ptr<DialogPresenter> presenter_;
};

std::unique_ptr<Service> make_dialog_service();

// Read the page's dialog options ({title, defaultPath, filters, multiple, directory}, also nested
// under "options"), or the argument error of the first field with the wrong type.
Expected<OpenDialogOptions> parse_open_options(const json& args);
Expected<SaveDialogOptions> parse_save_options(const json& args);

}  // namespace framework

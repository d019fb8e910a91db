#include "open_note.hpp"

#include "file_import/file_import.hpp"

#include <future>
#include <thread>

namespace shell {

framework::OpenDialogOptions open_note_options() {
    framework::OpenDialogOptions o;
    o.title = "Open Note";
    o.filters = {{"Notes", {"md", "markdown", "txt", "json", "wexly"}}};
    o.pick_folders = false;
    o.multiple = true;
    return o;
}

void open_note_dialog(framework::App& app) {
    auto options = open_note_options();
    (void)app.run_on_main([&app, options] {
        auto* dialogs = app.file_dialogs();
        if (!dialogs) return;
        auto answer = std::make_shared<std::promise<framework::OpenDialogAnswer>>();
        auto future = answer->get_future();
        framework::Status shown = dialogs->show_open(app, options, [answer](framework::OpenDialogAnswer a) {
            answer->set_value(std::move(a));
        });
        if (!shown.ok()) return;
        std::thread([&app, future = std::move(future)]() mutable {
            framework::OpenDialogAnswer picked;
            try {
                picked = future.get();
            } catch (const std::future_error&) {
                return;  // the panel went away with the application
            }
            on_open_note_picked(app, picked);
        }).detach();
    });
}

void on_open_note_picked(framework::App& app, const framework::OpenDialogAnswer& answer,
                         const OpenedFilesHandler& handle) {
    if (!answer) return;
    std::vector<std::filesystem::path> paths;
    for (const auto& picked : *answer)
        if (picked.path) paths.push_back(*picked.path);
    if (paths.empty()) return;
    if (handle) handle(app, std::move(paths));
    else handle_opened_files(app, std::move(paths));
}

}  // namespace shell

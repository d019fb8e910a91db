#pragma once
// The file-open panel. The panel is shown on the main thread; its answer arrives later, through a
// callback, so no caller ever blocks the event loop while the user chooses.

#include "framework/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framework {

class App;

struct OpenPanelFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct OpenDialogOptions {
    std::string title;
    std::vector<OpenPanelFilter> filters;
    std::optional<std::filesystem::path> directory;  // starting folder
    std::optional<std::string> file_name;            // preset name
    bool pick_folders = false;
    bool multiple = false;
};

// One picked entry: a local path when it has one, else the URI the platform gave.
struct PickedFile {
    std::optional<std::filesystem::path> path;
    std::string uri;
};

// Nothing when the user cancelled.
using OpenDialogAnswer = std::optional<std::vector<PickedFile>>;

class FileDialogPlatform {
public:
    virtual ~FileDialogPlatform() = default;
    // Shows the panel (main thread) and calls `done` exactly once with the answer, on the main thread.
    virtual Status show_open(App& app, const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) = 0;
};

}  // namespace framework

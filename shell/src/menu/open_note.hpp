#pragma once
// The Open Note panel: Markdown, text and JSON notes, several at once, imported as one drop.

#include "framework/app.hpp"
#include "framework/file_dialog.hpp"

#include <filesystem>
#include <functional>
#include <vector>

namespace shell {

framework::OpenDialogOptions open_note_options();

// Hands the panel to the main thread and returns at once. The answer is awaited on a short-lived
// thread of its own, which then calls `on_open_note_picked`. Any failure is ignored.
void open_note_dialog(framework::App& app);

using OpenedFilesHandler = std::function<void(framework::App&, std::vector<std::filesystem::path>)>;

// Cancelled: nothing. Otherwise the entries with a local path, in the answer's order, go in one call
// to `handle` (the file import) when at least one remains.
void on_open_note_picked(framework::App& app, const framework::OpenDialogAnswer& answer,
                         const OpenedFilesHandler& handle = {});

}  // namespace shell

#pragma once
// Import of files dropped on the main window, opened with the program or picked in the Open Note
// dialog: each import walks its paths on a thread of its own, reads the text files among them and
// hands the result to the page in one "files://dropped" event.

#include "framework/app.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char* EVENT_FILES_DRAG_OVER = "files://drag-over";
inline constexpr const char* EVENT_FILES_DRAG_LEAVE = "files://drag-leave";
inline constexpr const char* EVENT_FILES_DROPPED = "files://dropped";

inline constexpr std::size_t kMaxImportEntries = 500;
inline constexpr std::uint64_t kMaxTextFileBytes = 2097152;

// One file of a "files://dropped" payload.
struct DroppedFile {
    std::string path;                    // full path, invalid UTF-8 replaced by U+FFFD
    std::string name;                    // last component, same replacement; empty when none
    std::optional<std::string> content;  // whole text for "md", "txt", "json"; none for "binary"
    std::uint64_t size = 0;              // length as the file system reports it
    std::string format;                  // "md", "txt", "json" or "binary"
};

framework::json to_json(const DroppedFile& file);
// The payload {files: [...]}.
framework::json dropped_files_payload(const std::vector<DroppedFile>& files);
// The payload's files as JSON texts, each built while its content is let go, so that a large drop is
// held about once on its way to the page.
std::vector<std::string> dropped_file_texts(std::vector<DroppedFile> files);

// "md", "txt", "json" or "binary" by the name's extension (ASCII case ignored).
std::string import_format(const std::filesystem::path& path);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Installs `on_file_drop_event` on the window "main"; fails when there is none.
framework::Status register_file_drop_handler(framework::App& app);
// Drag events of the main window: drag-over on enter and every move, drag-leave on leave and on
// every drop, then the import of the dropped paths. Main thread.
void on_file_drop_event(framework::Window& window, const framework::WindowEvent& event);

// Shows and focuses the main window and starts the import of `paths` on a thread of its own.
void handle_opened_files(framework::App& app, std::vector<std::filesystem::path> paths);

// The body of an import thread: collects the entries of every path, then emits them.
void import_dropped_paths(framework::App& app, const std::vector<std::filesystem::path>& paths);
// Adds the entries of one path (walking folders) until the list holds 500.
void collect_import_entries(const std::filesystem::path& path, std::vector<DroppedFile>& entries);
// The entry of one regular file, or nothing when it is left out.
std::optional<DroppedFile> read_import_entry(const std::filesystem::path& path, std::uint64_t size);
// Sends "files://dropped", or writes why nothing was sent.
void emit_dropped_files(framework::App& app, std::vector<DroppedFile> entries);

}  // namespace shell

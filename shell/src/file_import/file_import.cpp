/*
 * Turns dropped or opened paths into a list of file entries and sends it to the page as one event.
 * Drag events and handle_opened_files both lead to start_import, whose detached thread walks the
 * paths, reads text files and emits the result. A single vector of entries is passed down through
 * the recursion and carries the shared entry limit. Text is checked or repaired as UTF-8 on the
 * way in, because the JSON writer further down copies bytes without checking them. Unreadable
 * items are logged and skipped, so one bad file does not stop the rest.
 */
#include "file_import.hpp"

#include "lib/main_window.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace shell {
namespace {

// One line on standard error, written in one piece so lines of concurrent imports do not mix.
void log_line(const std::string& text) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string shown(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the length of the maximal
// invalid prefix (at least 1).
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (b < 0x80) return 1;
    std::size_t len;
    // The narrower ranges apply to the second byte alone. After E0 and F0 they shut out overlong
    // forms, after ED the surrogates, and after F4 anything above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        // Bytes 80 to C1 and F5 to FF cannot start a sequence; `bad` is still 1, so the caller
        // steps over just this byte.
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // The comma expression sets `bad` and returns 0. Text ending in E2 82 gives `bad` = 2, so
        // the cut-off character counts as one error.
        if (i + k >= s.size()) return bad = k, 0;
        auto c = static_cast<unsigned char>(s[i + k]);
        // The offending byte is not part of the bad prefix: for E2 41, `bad` is 1 and the 41 is
        // read next as a plain "A".
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return bad = k, 0;
    }
    return len;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0, bad; i < s.size();) {
        std::size_t n = utf8_sequence(s, i, bad);
        if (!n) return false;
        i += n;
    }
    return true;
}

// The last component as a text; none when the path has none (empty, "/", ending in "..").
std::optional<std::string> last_component(const std::filesystem::path& path) {
    std::string s = path.native();
    for (;;) {
        // Trailing slashes and "/." parts are peeled off in turn: "/a/b/./" becomes "/a/b/.", then
        // "/a/b", giving "b". The size checks keep "/" itself from becoming empty.
        if (s.size() > 1 && s.back() == '/') s.pop_back();
        else if (s.size() > 2 && s.compare(s.size() - 2, 2, "/.") == 0) s.resize(s.size() - 2);
        else break;
    }
    auto slash = s.rfind('/');
    std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
}

// Applies to files as well as directories, and to the paths the user dropped as well as those
// found below them. A path without a last component, or with a name that is not valid UTF-8, is
// not skipped.
bool skipped_name(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name || !valid_utf8(*name)) return false;
    return (*name)[0] == '.' || *name == "dist" || *name == "target" || *name == "__pycache__" ||
           *name == "node_modules";
}

void start_import(framework::App& app, std::vector<std::filesystem::path> paths) {
    try {
        // The thread is detached and holds `app` by reference, so the app must outlive the import;
        // the paths are moved in and belong to the thread.
        std::thread([&app, paths = std::move(paths)] { import_dropped_paths(app, paths); }).detach();
    } catch (const std::system_error& e) {
        log_line(std::string("[file_drop] failed to start the import: ") + e.what());
    }
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0, bad; i < bytes.size();) {
        std::size_t n = utf8_sequence(bytes, i, bad);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // These three bytes are U+FFFD. One replaces each maximal bad prefix, so "a", E2 82,
            // "b" becomes "a", one replacement character, "b".
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

std::string import_format(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name) return "binary";
    auto dot = name->rfind('.');
    // A dot in first place does not begin an extension, so ".md" is "binary". "notes." has an
    // empty extension and ends up as "binary" too.
    if (dot == std::string::npos || dot == 0) return "binary";
    std::string ext = name->substr(dot + 1);
    if (!valid_utf8(ext)) return "binary";
    // Lower-cases ASCII letters alone, independent of the locale: "Notes.MD" gives "md".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (ext == "md" || ext == "markdown" || ext == "wexly") return "md";
    if (ext == "txt") return "txt";
    if (ext == "json") return "json";
    return "binary";
}

framework::json to_json(const DroppedFile& f) {
    return {{"path", f.path},
            {"name", f.name},
            {"content", f.content ? framework::json(*f.content) : framework::json(nullptr)},
            {"size", f.size},
            {"format", f.format}};
}

framework::json dropped_files_payload(const std::vector<DroppedFile>& files) {
    framework::json list = framework::json::array();
    for (const auto& f : files) list.push_back(to_json(f));
    return {{"files", std::move(list)}};
}

namespace {

// JSON string escapes, as the JSON library writes them (valid UTF-8 passes as it is).
bool needs_escape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

std::size_t escaped_size(unsigned char c) {
    if (!needs_escape(c)) return 1;
    return c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t' ? 2 : 6;
}

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
        // The six characters of the escape and the terminating null fit into 8.
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04x", c);
        out += code;
    }
    }
}

std::size_t json_string_size(std::string_view s) {
    // Starts at 2 for the quotes. For a, quote, b, newline the total is 2 + 1 + 2 + 1 + 2 = 8.
    std::size_t n = 2;
    for (unsigned char c : s) n += escaped_size(c);
    return n;
}

// Copies stretches without escapes in one append; `run` marks where the uncopied part begins. The
// bytes must already be valid UTF-8, since nothing is checked here.
void append_json_string(std::string& out, std::string_view s) {
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!needs_escape(static_cast<unsigned char>(s[i]))) continue;
        out.append(s.substr(run, i - run));
        append_escape(out, static_cast<unsigned char>(s[i]));
        run = i + 1;
    }
    out.append(s.substr(run));
    out.push_back('"');
}

// Room for what the delivery to the page puts around an item, so that no second buffer is needed.
constexpr std::size_t kDeliverySlack = 128;

}  // namespace

// Writes the same five fields as to_json, by hand and with the keys in alphabetical order, so a
// field changed in one has to be changed in the other. Taking the vector by value lets the
// contents be released as the texts are built.
std::vector<std::string> dropped_file_texts(std::vector<DroppedFile> files) {
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (auto& f : files) {
        std::string out;
        // The 64 covers 46 characters of keys and punctuation, the two quotes around the format
        // and a size of up to 16 digits. The 4 is the length of "null".
        out.reserve(kDeliverySlack + 64 + json_string_size(f.path) + json_string_size(f.name) + f.format.size() +
                    (f.content ? json_string_size(*f.content) : 4));
        out.append("{\"content\":");
        if (f.content) append_json_string(out, *f.content);
        else out.append("null");
        // Releases this file's content before the next text is built, so a large import does not
        // hold every content twice.
        f.content.reset();  // in the text now
        out.append(",\"format\":");
        append_json_string(out, f.format);
        out.append(",\"name\":");
        append_json_string(out, f.name);
        out.append(",\"path\":");
        append_json_string(out, f.path);
        out.append(",\"size\":");
        out.append(std::to_string(f.size));
        out.push_back('}');
        texts.push_back(std::move(out));
    }
    return texts;
}

framework::Status register_file_drop_handler(framework::App& app) {
    auto window = main_window(app);
    // The main window must exist before this is called; otherwise no handler is installed and the
    // caller gets the failure.
    if (!window) return framework::Status::failure("window not found");
    window->on_window_event(on_file_drop_event);
    return framework::Status::success();
}

void on_file_drop_event(framework::Window& window, const framework::WindowEvent& event) {
    using framework::WindowEventKind;
    auto& app = window.app();
    switch (event.kind) {
    case WindowEventKind::DragEnter:
    case WindowEventKind::DragOver:
        (void)app.emit(EVENT_FILES_DRAG_OVER);
        break;
    case WindowEventKind::DragLeave:
        (void)app.emit(EVENT_FILES_DRAG_LEAVE);
        break;
    case WindowEventKind::DragDrop:
        (void)app.emit(EVENT_FILES_DRAG_LEAVE);
        // The leave event goes out first, even for a drop without paths, so the page learns that
        // the drag is over before any files arrive. Reading happens on the import thread, so this
        // handler does not wait for the disk.
        if (!event.paths.empty()) start_import(app, event.paths);
        break;
    default:
        break;
    }
}

void handle_opened_files(framework::App& app, std::vector<std::filesystem::path> paths) {
    // A missing window does not stop the import; it is simply not raised.
    if (auto window = main_window(app)) {
        (void)window->show();
        (void)window->set_focus();
    }
    start_import(app, std::move(paths));
}

void import_dropped_paths(framework::App& app, const std::vector<std::filesystem::path>& paths) {
    std::vector<DroppedFile> entries;
    for (const auto& path : paths) {
        // The limit spans all paths of one import, so once a large first directory has filled it,
        // the later paths are not looked at.
        if (entries.size() >= kMaxImportEntries) break;
        collect_import_entries(path, entries);
    }
    emit_dropped_files(app, std::move(entries));
}

// Depth-first walk that appends to the caller's vector. Each call checks the limit itself, so a
// full list stops every level of the recursion.
void collect_import_entries(const std::filesystem::path& path, std::vector<DroppedFile>& entries) {
    if (entries.size() >= kMaxImportEntries) return;
    if (skipped_name(path)) return;
    struct stat st {};
    // lstat reports a link as a link, so linked directories are not entered and a link back to a
    // parent cannot cause endless recursion.
    if (::lstat(path.c_str(), &st) != 0) {
        log_line("[file_drop] stat failed for " + shown(path) + ": " + std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            log_line("[file_drop] read_dir failed for " + shown(path) + ": " + std::strerror(errno));
            return;
        }
        // Entries come in whatever order the file system returns them, so with a full list that
        // order decides which files are included.
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Leaves the loop rather than the function, so the directory is still closed.
            if (entries.size() >= kMaxImportEntries) break;
            collect_import_entries(path / std::string(name), entries);
        }
        ::closedir(dir);
    } else if (S_ISREG(st.st_mode)) {
        // `size` is the value from lstat. The read below goes on to the end of the file, so the
        // two can differ if the file changes in between.
        if (auto entry = read_import_entry(path, static_cast<std::uint64_t>(st.st_size)))
            entries.push_back(std::move(*entry));
    }
    // Symbolic links, devices, sockets and pipes are neither followed nor read.
}

std::optional<DroppedFile> read_import_entry(const std::filesystem::path& path, std::uint64_t size) {
    DroppedFile file;
    file.format = import_format(path);
    file.path = shown(path);
    file.name = utf8_lossy(last_component(path).value_or(""));
    file.size = size;
    // Binary files are listed without being opened, so they have no content, and the size cap and
    // read errors do not affect them.
    if (file.format == "binary") return file;
    // A file of exactly kMaxTextFileBytes is still read.
    if (size > kMaxTextFileBytes) {
        log_line("[file_drop] skipping " + shown(path) + " (" + std::to_string(size) + " bytes > " +
                 std::to_string(kMaxTextFileBytes) + " cap)");
        return std::nullopt;
    }
    // O_NOFOLLOW makes the open fail if the path has become a symbolic link since the lstat, which
    // keeps the rule that links are not read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::string content;
    int error = 0;
    if (fd < 0) {
        // Saved at once, because later calls such as close may overwrite errno.
        error = errno;
    } else {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) content.append(buf, static_cast<std::size_t>(n));
            else if (n == 0) break;
            else if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        ::close(fd);
    }
    // A failure part-way through discards what was already read, so an entry does not carry a
    // truncated text.
    if (error) {
        log_line("[file_drop] read failed for " + shown(path) + ": " + std::strerror(error));
        return std::nullopt;
    }
    // Checked on the whole content, since a character may straddle two 64 KiB reads. Unlike names,
    // contents are not repaired: one bad sequence rejects the file.
    if (!valid_utf8(content)) {
        log_line("[file_drop] read failed for " + shown(path) + ": stream did not contain valid UTF-8");
        return std::nullopt;
    }
    file.content = std::move(content);
    return file;
}

void emit_dropped_files(framework::App& app, std::vector<DroppedFile> entries) {
    // With nothing to show, no event is sent, so the page hears nothing about a drop whose files
    // were all skipped.
    if (entries.empty()) {
        log_line("[file_drop] nothing importable in drop payload");
        return;
    }
    framework::Status status;
    // On the import's detached thread an escaping exception would end the process, so one thrown
    // while building or sending the texts becomes a failure status and is logged like any other.
    try {
        status = app.emit_json_list(EVENT_FILES_DROPPED, {"files", dropped_file_texts(std::move(entries))});
    } catch (const std::exception& e) {
        status = framework::Status::failure(e.what());
    }
    if (!status.ok()) log_line("[file_drop] failed to emit EVENT_FILES_DROPPED: " + status.error);
}

}  // namespace shell

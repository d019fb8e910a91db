/*
 * Gives pages commands to read, write, list, create and test files within the allowed scope. Each
 * command is built by scoped(), which resolves the `path` argument against the app's capability,
 * folders and user grants and runs the body only if that succeeds. File contents travel as base64,
 * except in read_text_file, which returns the text itself. Failures come back as error results
 * that the page can show.
 */
#include "framework/args.hpp"
#include "framework/services/fs.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>

namespace framework {
namespace {

namespace fs = std::filesystem;

// Reads `path`, checks the scope, and hands the resolved path to `body`.
ServiceCommand scoped(const std::string& command, std::function<Result(const fs::path&, const Invocation&)> body) {
    return sync_command(CommandKind::Task, [command, body](App& app, const Invocation& inv) {
        auto path = arg_string(inv.args, "path", command);
        if (!path) return Result::err(path.error());
        auto resolved = resolve_scoped_path(app.config().capability, app.dirs(), app.fs_grants(), command, *path);
        if (!resolved) return Result::err(resolved.error());
        // Bodies must work on this resolved path; the one still in `inv.args` is the page's raw
        // text.
        return body(*resolved, inv);
    });
}

// The resolved path has no links; one that appears after the check is not followed.
int open_no_follow(const fs::path& path, int flags) {
    // The mode matters only when O_CREAT is among the flags, and the process umask is taken off
    // it. An open interrupted by a signal is tried again.
    int fd;
    do fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::string base64_encode(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    // GLib allocates the text, so it is copied before being released with g_free.
    std::string out(text);
    g_free(text);
    return out;
}

std::string base64_decode(const std::string& text) {
    gsize len = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &len);
    // The length is passed explicitly because decoded bytes may include zeros, which would
    // otherwise end the string.
    std::string out(reinterpret_cast<const char*>(bytes), len);
    g_free(bytes);
    return out;
}

Result read_whole(const fs::path& path, std::string& out) {
    int fd = open_no_follow(path, O_RDONLY);
    if (fd < 0) return Result::err("failed to open file at path: " + path.string());
    char buffer[64 * 1024];
    // Reads until read() returns 0 rather than trusting a size. A file of 100,000 bytes may come
    // as 65,536 and then 34,464. After an error `out` can hold a partial file, so callers check
    // the result first.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return Result::err("failed to read file at path: " + path.string());
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Result::ok();
}

Result write_whole(const fs::path& path, const std::string& data, bool append) {
    // Without `append` the old contents are gone as soon as the open succeeds, even if a later
    // write fails. Empty data then simply leaves an empty file.
    int fd = open_no_follow(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (fd < 0) return Result::err("failed to open file at path: " + path.string());
    std::size_t done = 0;
    // write() may take fewer bytes than offered: if 4 of 10 are accepted, the next call starts at
    // offset 4 with 6 left.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        done += static_cast<std::size_t>(n);
    }
    // close() can be the first to report a delayed write error, so its failure counts as a failed
    // write. It runs before the checks, so the descriptor is released on either outcome.
    bool closed = ::close(fd) == 0;
    if (done < data.size() || !closed) return Result::err("failed to write file at path: " + path.string());
    return Result::ok();
}

// Writes take their bytes as base64 text in `data`.
Result write_command(const fs::path& path, const Invocation& inv) {
    // "write_file" and "write" share this function, so the error names the command that was
    // actually called.
    auto data = arg_string(inv.args, "data", inv.command);
    if (!data) return Result::err(data.error());
    bool append = inv.args.value("append", false);
    return write_whole(path, base64_decode(*data), append);
}

class FsService : public Service {
public:
    std::string name() const override { return "fs"; }
    std::map<std::string, ServiceCommand> commands() override {
        std::map<std::string, ServiceCommand> c;
        c["write_file"] = scoped("write_file", write_command);
        c["write"] = scoped("write", write_command);
        c["read_file"] = scoped("read_file", [](const fs::path& p, const Invocation&) {
            std::string bytes;
            Result r = read_whole(p, bytes);
            // The bytes may not be valid text, which a json answer requires, so they go out as
            // base64.
            return r.is_err() ? r : Result::ok(base64_encode(bytes));
        });
        c["read_text_file"] = scoped("read_text_file", [](const fs::path& p, const Invocation&) {
            std::string bytes;
            Result r = read_whole(p, bytes);
            if (r.is_err()) return r;
            // With an explicit length, GLib also rejects zero bytes, so a file containing one is
            // refused here; read_file can still return it.
            if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
                return Result::err("file is not valid UTF-8: " + p.string());
            return Result::ok(bytes);
        });
        c["exists"] = scoped("exists", [](const fs::path& p, const Invocation&) {
            std::error_code ec;
            // A lookup that fails, for example for lack of permission, answers false rather than
            // an error.
            return Result::ok(fs::exists(p, ec));
        });
        c["mkdir"] = scoped("mkdir", [](const fs::path& p, const Invocation& inv) {
            std::error_code ec;
            bool recursive = inv.args.value("recursive", false);
            // A directory that already exists is no error in either case. Without `recursive` the
            // parent must exist.
            if (recursive) fs::create_directories(p, ec);
            else fs::create_directory(p, ec);
            return ec ? Result::err("failed to create directory " + p.string() + ": " + ec.message()) : Result::ok();
        });
        c["read_dir"] = scoped("read_dir", [](const fs::path& p, const Invocation&) {
            std::error_code ec;
            json entries = json::array();
            // If the directory cannot be opened, the iterator equals the end, the loop is skipped
            // and `ec` gives the error below.
            for (const auto& e : fs::directory_iterator(p, ec)) {
                // The directory and file tests follow links, so a link to a folder has both
                // isDirectory and isSymlink true. Entries come in no particular order.
                entries.push_back({{"name", e.path().filename().string()},
                                   {"isDirectory", e.is_directory()},
                                   {"isFile", e.is_regular_file()},
                                   {"isSymlink", e.is_symlink()}});
            }
            return ec ? Result::err("failed to read directory " + p.string() + ": " + ec.message())
                      : Result::ok(entries);
        });
        return c;
    }
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace framework

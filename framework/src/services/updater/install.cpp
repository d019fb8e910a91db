// Unpacking the update archive (libarchive) and putting the new bundle in place by renaming.

#include "framework/services/updater.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace framework {
namespace {

namespace fs = std::filesystem;

// A relative path that stays inside the folder it is resolved in.
bool inside(const fs::path& p) {
    // An absolute path is refused here because joining it to a folder drops the folder: target /
    // "/etc" is just "/etc".
    if (p.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // The walk goes left to right and follows no links, it only counts levels. "a/../b" passes
    // with depths 1, 0, 1, while "a/../../b" fails at the second ".." (1, 0, -1), even if later
    // parts would lead back in.
    int depth = 0;
    for (const auto& part : p) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            // "." and the empty last part of a path such as "a/" do not go down a level, so they
            // leave the depth alone.
            ++depth;
        }
    }
    return true;
}

// Stricter than inside(): entry names and hard link targets may hold no ".." at all, while symlink
// targets may, since "../lib/x" is ordinary there.
bool has_dot_dot(const fs::path& p) {
    for (const auto& part : p)
        if (part == "..") return true;
    return false;
}

// Owns the libarchive handle, so the many early returns of unpack_into() need no cleanup of their
// own.
struct Reader {
    archive* a = archive_read_new();
    ~Reader() { archive_read_free(a); }
};
// Freeing the writer also closes it, but the destructor drops the result; unpack_into() therefore
// closes explicitly on its way to success.
struct Writer {
    archive* a = archive_write_disk_new();
    ~Writer() { archive_write_free(a); }
};

// Copies the archive entry by entry from memory to disk, checking each entry before it is written.
// A failure leaves the entries written so far in `target`; unpack_archive() removes them.
Status unpack_into(std::string_view data, const fs::path& target) {
    Reader in;
    // Only the gzip filter and the tar format are enabled, so an archive of another kind ends in a
    // read error.
    archive_read_support_filter_gzip(in.a);
    archive_read_support_format_tar(in.a);
    if (archive_read_open_memory(in.a, data.data(), data.size()) != ARCHIVE_OK)
        return Status::failure(std::string("The update archive could not be read: ") + archive_error_string(in.a));
    Writer out;
    // Restoring the permissions gives the program the execute bit that Updater::install() tests
    // for afterwards.
    archive_write_disk_set_options(out.a, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                              ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    bool any = false;
    while (true) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(in.a, &entry);
        if (rc == ARCHIVE_EOF) break;
        // libarchive's codes fall as severity grows (OK 0, WARN -20, FAILED -25, FATAL -30), so
        // "below WARN" lets warnings pass and stops at real failures.
        if (rc < ARCHIVE_WARN)
            return Status::failure(std::string("The update archive could not be read: ") + archive_error_string(in.a));
        // libarchive may return null for the name; it becomes an empty path, which inside()
        // refuses.
        const char* raw = archive_entry_pathname(entry);
        fs::path name = raw ? raw : "";
        auto refuse = [&](const char* why) {
            return Status::failure("The update archive was refused: " + name.string() + " " + why);
        };
        // This has to look at the name as the archive gives it. Further down it is replaced by
        // target / name, which is absolute and would fail the test.
        if (!inside(name) || has_dot_dot(name)) return refuse("lies outside the install folder");
        auto type = archive_entry_filetype(entry);
        if (archive_entry_mode(entry) & (S_ISUID | S_ISGID)) return refuse("has the setuid or setgid bit");
        // A hard link names its target from the root of the archive, like an entry name, so it
        // gets the same test and the same prefix. Without the prefix it would be looked up from
        // the working directory.
        if (const char* hard = archive_entry_hardlink(entry)) {
            fs::path h = hard;
            if (!inside(h) || has_dot_dot(h)) return refuse("links outside the install folder");
            archive_entry_set_hardlink(entry, (target / h).c_str());
        } else if (type == AE_IFLNK) {
            // A symlink's text counts from the folder holding the link. "../lib/x" in "bin/x"
            // becomes "bin/../lib/x" and is accepted; the same text in a link at the top level is
            // refused. The text is written unchanged, so the relative link still holds after the
            // bundle is renamed into place.
            const char* link = archive_entry_symlink(entry);
            fs::path l = link ? link : "";
            if (l.empty() || l.is_absolute() || !inside(name.parent_path() / l))
                return refuse("links outside the install folder");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refuse("is neither a file, a folder nor a link");
        }
        archive_entry_set_pathname(entry, (target / name).c_str());
        if (archive_write_header(out.a, entry) < ARCHIVE_WARN)
            return Status::failure(std::string("The update could not be unpacked: ") + archive_error_string(out.a));
        const void* block;
        std::size_t size;
        la_int64_t offset;
        // Blocks come with their offset, which keeps the holes of sparse files. The loop leaves
        // its reason in `rc`: ARCHIVE_EOF means the entry is complete, another code that its data
        // could not be read to the end.
        while ((rc = archive_read_data_block(in.a, &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.a, block, size, offset) < ARCHIVE_WARN)
                return Status::failure(std::string("The update could not be unpacked: ") +
                                       archive_error_string(out.a));
        }
        if (rc != ARCHIVE_EOF)
            return Status::failure(std::string("The update archive could not be read: ") + archive_error_string(in.a));
        if (archive_write_finish_entry(out.a) < ARCHIVE_WARN)
            return Status::failure(std::string("The update could not be unpacked: ") + archive_error_string(out.a));
        any = true;
    }
    // libarchive puts off some folder times and permissions until closing, so a failure here
    // counts too; even a warning fails the update.
    if (archive_write_close(out.a) != ARCHIVE_OK)
        return Status::failure(std::string("The update could not be unpacked: ") + archive_error_string(out.a));
    if (!any) return Status::failure("The update archive is empty");
    return Status::success();
}

// Each link was checked on its own; followed one after another, links can still lead out (a link to
// "..", and a second link through it). Every link of the unpacked tree must resolve inside it.
Status links_stay_inside(const fs::path& target) {
    std::error_code ec;
    // The links below are resolved to canonical paths, so the root must be canonical too, or a
    // link among the parents of `target` would make inner links look as if they led out.
    const fs::path root = fs::canonical(target, ec);
    if (ec) return Status::failure("The update could not be unpacked: " + ec.message());
    // The iterator does not descend through folder links, so a link back to a parent cannot make
    // it loop. A failed increment ends the loop with `ec` set, which is reported after it.
    for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        fs::path resolved = fs::weakly_canonical(it->path(), ec);
        if (ec) return Status::failure("The update archive was refused: a link could not be resolved");
        // With root "/opt/new", a link to "/opt/other" gives "../other" and is refused; a link to
        // the root itself gives "." and passes.
        auto rel = resolved.lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..")
            return Status::failure("The update archive was refused: " + it->path().lexically_relative(target).string() +
                                   " links outside the install folder");
    }
    if (ec) return Status::failure("The update could not be unpacked: " + ec.message());
    return Status::success();
}

}  // namespace

Status unpack_archive(std::string_view archive, const fs::path& target_path) {
    std::error_code ec;
    // Entries are written below the absolute target; their own names were checked to stay inside it.
    const fs::path target = fs::absolute(target_path, ec).lexically_normal();
    // create_directory() returns false for a folder that already exists, so the bundle is not
    // mixed with earlier contents. The caller must pass a path that is still free.
    if (!fs::create_directory(target, ec) || ec)
        return Status::failure("Could not create the update folder " + target.string() + ": " + ec.message());
    Status st = unpack_into(archive, target);
    if (st.ok()) st = links_stay_inside(target);
    // The folder was created by this call, so a failed unpacking takes it away again and the
    // caller has nothing to clean up.
    if (!st.ok()) fs::remove_all(target, ec);
    return st;
}

// On success the new bundle is at `install_dir` and `fresh` has been moved or its removal
// attempted; on failure `fresh` is left to the caller. Both paths must be on one file system, as
// rename() cannot cross to another.
Status swap_in(const fs::path& fresh, const fs::path& install_dir) {
    std::error_code ec;
    if (!fs::exists(install_dir, ec)) {
        if (::rename(fresh.c_str(), install_dir.c_str()) != 0)
            return Status::failure("Could not move the update into place: " + std::string(std::strerror(errno)));
        return Status::success();
    }
    // One atomic exchange where the file system offers it; the old bundle ends up at `fresh`.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, install_dir.c_str(), RENAME_EXCHANGE) == 0) {
        // The new bundle is already in place, so a failure to delete the old one does not turn the
        // update into an error.
        fs::remove_all(fresh, ec);
        return Status::success();
    }
    // These three codes say that the exchange is not supported here, which the two renames below
    // can work around. Other errors are reported as they are.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return Status::failure("Could not move the update into place: " + std::string(std::strerror(errno)));
    // Two renames: the old bundle aside, the new one in; the old one back when the second fails.
    fs::path old = fresh;
    // The suffix goes onto the name, not below it: "/opt/.app.update-x" becomes
    // "/opt/.app.update-x.old", in the same folder and so within reach of a rename.
    old += ".old";
    if (::rename(install_dir.c_str(), old.c_str()) != 0)
        return Status::failure("Could not move the update into place: " + std::string(std::strerror(errno)));
    if (::rename(fresh.c_str(), install_dir.c_str()) != 0) {
        // Kept before the old bundle is renamed back, as that call may overwrite errno.
        std::string why = std::strerror(errno);
        (void)::rename(old.c_str(), install_dir.c_str());
        return Status::failure("Could not move the update into place: " + why);
    }
    fs::remove_all(old, ec);
    return Status::success();
}

}  // namespace framework

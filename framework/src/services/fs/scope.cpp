/*
 * Decides whether a command may touch a file path. Scope patterns have their leading app-folder
 * variable expanded and are then matched against the normalized path, while FsGrants keeps, behind
 * a mutex, the individual paths that unlock a command's extra scope. check_fs_scope judges the
 * path's text alone. resolve_scoped_path runs that check first, then follows links and judges the
 * real location again, and the path it returns is the resolved one.
 */
#include "framework/services/fs.hpp"

namespace framework {

namespace fs = std::filesystem;

void FsGrants::grant(const std::filesystem::path& path) {
    auto n = normalize_absolute(path);
    if (n.empty()) return;
    std::lock_guard lock(mutex_);
    // The exact normalized text is the key, so granting "/a/b/" also covers "/a/./b", but granting
    // a folder says nothing about the files in it.
    paths_.insert(n.string());
}

bool FsGrants::granted(const std::filesystem::path& path) const {
    auto n = normalize_absolute(path);
    if (n.empty()) return false;
    std::lock_guard lock(mutex_);
    return paths_.count(n.string()) > 0;
}

std::string expand_scope_pattern(const std::string& pattern, const AppDirs& dirs) {
    static const std::pair<const char*, std::filesystem::path AppDirs::*> vars[] = {
        {"$APPLOCALDATA", &AppDirs::local_data}, {"$APPCONFIG", &AppDirs::config}, {"$APPDATA", &AppDirs::data},
        {"$APPCACHE", &AppDirs::cache},          {"$APPLOG", &AppDirs::log},
    };
    for (const auto& [name, member] : vars) {
        std::string_view n(name);
        // The variable must be a whole path component: "$APPDATA/notes" becomes the data folder
        // plus "/notes", while "$APPDATAX" stays as it is.
        if (pattern.compare(0, n.size(), n) == 0 &&
            (pattern.size() == n.size() || pattern[n.size()] == '/'))
            return (dirs.*member).string() + pattern.substr(n.size());
    }
    return pattern;
}

// Works on the text without reading the disk: "/a/../b/" becomes "/b", and a relative path becomes
// empty, which the callers treat as no match.
std::filesystem::path normalize_absolute(const std::filesystem::path& path) {
    if (!path.is_absolute()) return {};
    auto n = path.lexically_normal();
    // lexically_normal keeps a trailing slash, which would make "/a/b/" and "/a/b" compare as
    // different. The size test leaves the root "/" whole.
    auto s = n.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool scope_matches(const std::string& pattern, const std::filesystem::path& normalized) {
    if (normalized.empty()) return false;
    const std::string path = normalized.string();
    if (pattern == "**") return true;
    auto ends_with = [&](std::string_view suffix) {
        return pattern.size() >= suffix.size() && pattern.compare(pattern.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends_with("/**")) {
        std::string base = normalize_absolute(pattern.substr(0, pattern.size() - 3)).string();
        if (base.empty()) return false;
        return path == base || path.rfind(base + "/", 0) == 0;
    }
    if (ends_with("/*")) {
        std::string base = normalize_absolute(pattern.substr(0, pattern.size() - 2)).string();
        if (base.empty()) return false;
        return normalized.parent_path().string() == base;
    }
    return normalize_absolute(pattern).string() == path;
}

namespace {

bool matches_any(const std::vector<ScopeEntry>& entries, const AppDirs& dirs, const fs::path& path) {
    for (const auto& entry : entries)
        if (scope_matches(expand_scope_pattern(entry.path, dirs), path)) return true;
    return false;
}

// The wider command scope only reaches files the user chose in the save dialog.
bool in_scope(const Capability& capability, const AppDirs& dirs, bool granted, const std::string& command,
              const fs::path& path) {
    if (path.empty()) return false;
    if (matches_any(capability.fs_scope, dirs, path)) return true;
    auto it = capability.fs_command_scope.find(command);
    return it != capability.fs_command_scope.end() && granted && matches_any(it->second, dirs, path);
}

fs::path real_path(const fs::path& path) {
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, as for a file about to be
    // created. An error gives an empty path, which in_scope refuses.
    auto resolved = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : normalize_absolute(resolved);
}

AppDirs real_dirs(const AppDirs& dirs) {
    AppDirs real = dirs;
    for (auto member : {&AppDirs::config, &AppDirs::data, &AppDirs::local_data, &AppDirs::cache, &AppDirs::log})
        if (auto r = real_path(dirs.*member); !r.empty()) real.*member = r;
    return real;
}

}  // namespace

Status check_fs_scope(const Capability& capability, const AppDirs& dirs, const FsGrants& grants,
                                          const std::string& command, const fs::path& path) {
    auto normalized = normalize_absolute(path);
    if (in_scope(capability, dirs, !normalized.empty() && grants.granted(normalized), command, normalized))
        return Status::success();
    return Status::failure("forbidden path: " + path.string());
}

Expected<fs::path> resolve_scoped_path(const Capability& capability, const AppDirs& dirs, const FsGrants& grants,
                                       const std::string& command, const std::string& path) {
    // The scope sees the whole text while the system would stop at a NUL.
    if (path.find('\0') != std::string::npos) return fail("forbidden path: a path may not contain a NUL character");
    if (Status allowed = check_fs_scope(capability, dirs, grants, command, path); !allowed.ok())
        return fail(allowed.error);
    // Links are followed before the check, so that one planted inside the scope cannot lead out of it.
    auto normalized = normalize_absolute(path);
    auto resolved = real_path(normalized);
    // The app folders are resolved too, or a folder reached through a link would no longer match
    // its own files. The grant is looked up under the unresolved path, the form in which it was
    // given.
    if (!in_scope(capability, real_dirs(dirs), grants.granted(normalized), command, resolved))
        return fail("forbidden path: " + path + " leads outside the allowed folders");
    return resolved;
}

}  // namespace framework

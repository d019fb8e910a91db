#pragma once
// The file-system service: page access to files, confined to the capability's scopes. Beyond the
// application directories a command with a wider scope may reach only paths the save dialog returned
// in this process (FsGrants).

#include "framework/app.hpp"
#include "framework/expected.hpp"

#include <filesystem>

namespace framework {

// Expands "$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG" at the start of a pattern.
std::string expand_scope_pattern(const std::string& pattern, const AppDirs& dirs);

// Lexically normalises an absolute path ("a/./b/../c" → "a/c"); empty for relative paths.
std::filesystem::path normalize_absolute(const std::filesystem::path& path);

bool scope_matches(const std::string& pattern, const std::filesystem::path& normalized);

// Success when `command` may touch `path`, else the refusal text. Pure apart from the grant look-up.
Status check_fs_scope(const Capability& capability, const AppDirs& dirs, const FsGrants& grants,
                                          const std::string& command, const std::filesystem::path& path);

// The path a command may open: no NUL, inside the scope both as written and with its links
// followed. The answer is the resolved path; open it without following a final link.
Expected<std::filesystem::path> resolve_scoped_path(const Capability& capability, const AppDirs& dirs,
                                                    const FsGrants& grants, const std::string& command,
                                                    const std::string& path);

std::unique_ptr<Service> make_fs_service();

}  // namespace framework

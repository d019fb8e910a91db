#pragma once
// Which framework and service commands the page may call, from which windows and pages, and which
// paths the file-system commands may reach.

#include "framework/result.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// A path scope entry: a pattern over absolute paths. "**" matches any path; "<dir>/**" a folder and
// everything below it; any other text matches that path exactly.
struct ScopeEntry {
    std::string path;
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;         // window label patterns ("main")
    bool local_pages_only = true;             // only pages served from the embedded files
    std::map<std::string, std::set<std::string>> allow;  // service → command names
    std::vector<ScopeEntry> fs_scope;         // global file-system scope
    std::map<std::string, std::vector<ScopeEntry>> fs_command_scope;  // command → extra entries

    std::size_t command_count() const;
    // Success when allowed, else the refusal text.
    Status check(std::string_view service, std::string_view command, std::string_view window_label,
                 bool local_page) const;
};

// Paths the save dialog returned in this process. A write beyond the application directories is
// allowed only to one of these. Safe from any thread. (The scope rules are in services/fs.hpp.)
class FsGrants {
public:
    void grant(const std::filesystem::path& path);
    bool granted(const std::filesystem::path& path) const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> paths_;
};

// The application's own folders; `${VAR}`-style placeholders in scope entries resolve against these.
struct AppDirs {
    std::filesystem::path config, data, local_data, cache, log;
    static AppDirs for_identifier(const std::string& identifier);
};

}  // namespace framework

#include "framework/capability.hpp"

#include <cstdlib>

namespace framework {

std::size_t Capability::command_count() const {
    std::size_t n = 0;
    for (const auto& [_, cmds] : allow) n += cmds.size();
    return n;
}

namespace {

bool label_matches(const std::string& pattern, std::string_view label) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*')
        return label.substr(0, pattern.size() - 1) == std::string_view(pattern).substr(0, pattern.size() - 1);
    return pattern == label;
}

}  // namespace

std::optional<std::string> Capability::check(std::string_view service, std::string_view command,
                                             std::string_view window_label, bool local_page) const {
    std::string name = std::string(service) + "|" + std::string(command);
    if (local_pages_only && !local_page) return name + " not allowed: only the application's own pages may call it";
    bool window_ok = false;
    for (const auto& w : windows) window_ok = window_ok || label_matches(w, window_label);
    if (!window_ok) return name + " not allowed on window " + std::string(window_label);
    auto it = allow.find(std::string(service));
    if (it == allow.end() || !it->second.count(std::string(command))) return name + " not allowed by the capability";
    return std::nullopt;
}

void FsGrants::grant(const std::filesystem::path& path) {
    auto n = normalize_absolute(path);
    if (n.empty()) return;
    std::lock_guard lock(mutex_);
    paths_.insert(n.string());
}

bool FsGrants::granted(const std::filesystem::path& path) const {
    auto n = normalize_absolute(path);
    if (n.empty()) return false;
    std::lock_guard lock(mutex_);
    return paths_.count(n.string()) > 0;
}

namespace {

std::filesystem::path xdg(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

}  // namespace

AppDirs AppDirs::for_identifier(const std::string& identifier) {
    AppDirs d;
    d.config = xdg("XDG_CONFIG_HOME", ".config") / identifier;
    d.data = xdg("XDG_DATA_HOME", ".local/share") / identifier;
    d.local_data = d.data;
    d.cache = xdg("XDG_CACHE_HOME", ".cache") / identifier;
    d.log = d.data / "logs";
    return d;
}

std::string expand_scope_pattern(const std::string& pattern, const AppDirs& dirs) {
    static const std::pair<const char*, std::filesystem::path AppDirs::*> vars[] = {
        {"$APPLOCALDATA", &AppDirs::local_data}, {"$APPCONFIG", &AppDirs::config}, {"$APPDATA", &AppDirs::data},
        {"$APPCACHE", &AppDirs::cache},          {"$APPLOG", &AppDirs::log},
    };
    for (const auto& [name, member] : vars) {
        std::string_view n(name);
        if (pattern.compare(0, n.size(), n) == 0 &&
            (pattern.size() == n.size() || pattern[n.size()] == '/'))
            return (dirs.*member).string() + pattern.substr(n.size());
    }
    return pattern;
}

std::filesystem::path normalize_absolute(const std::filesystem::path& path) {
    if (!path.is_absolute()) return {};
    auto n = path.lexically_normal();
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

}  // namespace framework

// The application's own folders, by the XDG base-directory variables.

#include "framework/capability.hpp"

#include <cstdlib>

namespace framework {

namespace {

std::filesystem::path xdg(const char* var, const char* fallback) {
    // An unset, empty or relative value is ignored; the XDG rules require absolute paths.
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    // Without HOME, the configuration base becomes /tmp/.config.
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

}  // namespace

AppDirs AppDirs::for_identifier(const std::string& identifier) {
    AppDirs d;
    d.config = xdg("XDG_CONFIG_HOME", ".config") / identifier;
    d.data = xdg("XDG_DATA_HOME", ".local/share") / identifier;
    d.local_data = d.data;
    d.cache = xdg("XDG_CACHE_HOME", ".cache") / identifier;
    // With HOME=/home/u, no XDG variables and identifier "demo", this is
    // /home/u/.local/share/demo/logs.
    d.log = d.data / "logs";
    return d;
}

}  // namespace framework

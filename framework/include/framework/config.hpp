#pragma once
// The compiled-in application configuration the framework is started with. The bundle fills it in;
// nothing of it changes while the process lives.

#include "framework/capability.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    bool center = false;
    bool visible = true;
    bool focus = true;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true, shadow = true;
    std::string title_bar_style = "Visible";  // "Visible", "Transparent" or "Overlay"
    bool hidden_title = false;
    bool drag_drop_enabled = true;
    bool fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool content_protection = false, skip_taskbar = false;
    bool accept_first_mouse = false, incognito = false, zoom_hotkeys_enabled = false;
    bool use_https_scheme = false;
};

// Read-only table of the front end's files, keyed by URL path ("/index.html").
class AssetTable {
public:
    virtual ~AssetTable() = default;
    // The stored (compressed) bytes of a key, or nothing.
    virtual std::optional<std::span<const std::uint8_t>> lookup(std::string_view key) const = 0;
    // The plain bytes of a key, or nothing when it is missing or its stream is damaged.
    virtual std::optional<std::string> get(std::string_view key) const = 0;
};

struct PackageInfo {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string name;
    std::string authors;
    std::string website;
    std::string website_label;
};

struct BundleSettings {
    std::string dev_url;
    std::string frontend_dist;
    std::vector<std::string> icons;
    std::string minimum_macos;
    std::string minimum_ios;
};

struct Config {
    PackageInfo package;
    std::vector<WindowConfig> windows;
    BundleSettings bundle;
    nlohmann::json plugins = nlohmann::json::object();  // service settings by service name
    Capability capability;
    const AssetTable* assets = nullptr;
    bool with_global_object = false;
    std::optional<std::string> csp;
};

}  // namespace framework

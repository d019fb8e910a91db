#pragma once
// The deep-link service: URLs the system asks the application to open. On Linux the desktop entry
// registers the URL schemes, so such URLs (and opened files) arrive as the program's arguments:
// those of the first launch become the opened-URLs run event once the loop is ready. For every
// opened-URLs run event the service broadcasts "deep-link://new-url" with all its URLs.

#include "framework/app.hpp"
#include "framework/launch.hpp"
#include "framework/url.hpp"

#include <filesystem>
#include <optional>

namespace framework {

inline constexpr const char* EVENT_DEEP_LINK_NEW_URL = "deep-link://new-url";

class DeepLinkService : public Service {
public:
    // Without launch arguments (tests) no launch URLs are delivered.
    explicit DeepLinkService(std::optional<LaunchArgs> launch = std::nullopt);

    std::string name() const override { return "deep-link"; }
    void start(App& app, const json& settings) override;
    std::map<std::string, ServiceCommand> commands() override;
    void on_run_event(App& app, const RunEvent& event) override;

    // The schemes of the configuration's desktop settings.
    std::vector<std::string> schemes() const;
    // The URLs of the latest opened-URLs event, or nothing before the first.
    std::optional<std::vector<std::string>> current() const;

private:
    std::optional<LaunchArgs> launch_;
    mutable std::mutex mutex_;
    std::vector<std::string> schemes_;
    std::optional<std::vector<std::string>> current_;
};

// The opened URLs of a launch: each argument after the program path that names an existing entry
// becomes its file URL (relative ones against `cwd`); any other argument of the form "scheme:…"
// is taken as a URL as given; the rest are dropped.
std::vector<std::string> launch_urls(const std::vector<std::string>& args, const std::filesystem::path& cwd);

}  // namespace framework

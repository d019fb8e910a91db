/*
 * Turns files and URLs from the command line into opened-URL events and remembers the latest ones.
 * When the app is ready, the launch arguments are converted and delivered as an OpenedUrls event.
 * An OpenedUrls event, whatever its source, replaces the current list and is broadcast to the
 * page. One mutex guards both that list and the configured schemes.
 */
#include "framework/services/deep_link.hpp"

#include <unistd.h>

#include <system_error>

namespace framework {

LaunchArgs LaunchArgs::of_process(int argc, char** argv) {
    LaunchArgs launch;
    for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
    std::error_code ec;
    // With the error code, a working directory that cannot be read gives an empty path instead of
    // an exception.
    launch.cwd = std::filesystem::current_path(ec).string();
    return launch;
}


// An existing file wins over a URL scheme, and an argument that is neither is dropped. With cwd
// "/home/u", the argument "./a.txt" is looked up there and becomes the file URL of
// "/home/u/a.txt". Index 0, the program, is skipped.
std::vector<std::string> launch_urls(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    std::vector<std::string> urls;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty()) continue;
        std::filesystem::path path(arg);
        if (path.is_relative()) path = cwd / path;
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // existing.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            urls.push_back(file_url_of(path.lexically_normal()));
        } else if (has_url_scheme(arg)) {
            urls.push_back(arg);
        }
    }
    return urls;
}

DeepLinkService::DeepLinkService(std::optional<LaunchArgs> launch) : launch_(std::move(launch)) {}

void DeepLinkService::start(App&, const json& settings) {
    std::lock_guard lock(mutex_);
    if (!settings.is_object() || !settings.contains("desktop")) return;
    const json& schemes = settings["desktop"].value("schemes", json::array());
    if (schemes.is_string()) schemes_.push_back(schemes.get<std::string>());
    else if (schemes.is_array())
        for (const auto& s : schemes)
            if (s.is_string()) schemes_.push_back(s.get<std::string>());
}

std::map<std::string, ServiceCommand> DeepLinkService::commands() {
    return {{"get_current", sync_command(CommandKind::AtOnce, [this](App&, const Invocation&) {
                 // Null means no URLs have arrived yet.
                 auto urls = current();
                 return Result::ok(urls ? json(*urls) : json(nullptr));
             })}};
}

void DeepLinkService::on_run_event(App& app, const RunEvent& event) {
    if (event.kind == RunEventKind::Ready && launch_) {
        auto urls = launch_urls(launch_->args, launch_->cwd);
        if (!urls.empty()) app.deliver_run_event(RunEvent{RunEventKind::OpenedUrls, std::move(urls)});
        return;
    }
    if (event.kind != RunEventKind::OpenedUrls) return;
    {
        // The lock ends before the broadcast, so a listener that asks for the current URLs does
        // not wait on a mutex this thread holds.
        std::lock_guard lock(mutex_);
        current_ = event.urls;
    }
    try {
        (void)app.emit(EVENT_DEEP_LINK_NEW_URL, json(event.urls));
    } catch (const std::exception&) {
        // A URL that is no valid text cannot be broadcast; the run event still carries it.
    }
}

std::vector<std::string> DeepLinkService::schemes() const {
    std::lock_guard lock(mutex_);
    return schemes_;
}

std::optional<std::vector<std::string>> DeepLinkService::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace framework

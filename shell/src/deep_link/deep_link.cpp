/*
 * Receives sign-in callback URLs and file arguments from the system and passes them to the page or
 * the file import. URLs from the event listener and from a second launch meet in handle_deep_link,
 * which checks the form, drops repeats through DeepLinkState, queues the URL and then broadcasts
 * it. The page can therefore take a URL from the event or later through drain_deep_links.
 * DeepLinkState is shared app state guarded by its own mutex.
 */
#include "deep_link/deep_link.hpp"

#include "file_import/file_import.hpp"
#include "lib/main_window.hpp"
#include "framework/url.hpp"

#include <system_error>

namespace shell {

bool DeepLinkState::accept(const std::string& url) {
    std::lock_guard lock(mutex_);
    // A repeat changes nothing: it is not queued again and does not move up in `recent_`, so a URL
    // ages from its first acceptance.
    if (seen_.count(url)) return false;
    seen_.insert(url);
    recent_.push_back(url);
    if (recent_.size() > kRecentLimit) {
        // Erased from the set while the front text still exists, as it is the key. The 65th
        // distinct URL pushes out the first, which would then be accepted again.
        seen_.erase(recent_.front());
        recent_.pop_front();
    }
    pending_.push_back(url);
    // A URL dropped here stays in `seen_`, so sending it again soon after does not bring it back
    // into the queue.
    if (pending_.size() > kPendingLimit) pending_.pop_front();
    return true;
}

std::vector<std::string> DeepLinkState::drain() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    return out;
}

std::vector<std::string> DeepLinkState::pending() const {
    std::lock_guard lock(mutex_);
    return {pending_.begin(), pending_.end()};
}

std::vector<std::string> DeepLinkState::recent() const {
    std::lock_guard lock(mutex_);
    return {recent_.begin(), recent_.end()};
}

bool DeepLinkState::seen(const std::string& url) const {
    std::lock_guard lock(mutex_);
    return seen_.count(url) > 0;
}

bool is_oauth_callback(const std::string& text) {
    auto url = framework::parse_web_url(text);
    if (!url || !url->host) return false;
    if (url->scheme != "to.wexly.desktop.oauth" && url->scheme != "wexly") return false;
    const std::string& host = *url->host;
    return host == "callback" || host == "oauth" || host == "oauth-callback";
}

namespace {

// Show, un-minimise and focus; each failure is ignored and the next step still runs.
void bring_forward(framework::App& app) {
    auto window = main_window(app);
    if (!window) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

}  // namespace

void handle_deep_link(framework::App& app, const std::string& url) {
    try {
        if (!is_oauth_callback(url)) return;
        // Queued before the broadcast, so a page that is not listening yet still finds the URL
        // when it drains. The broadcast does not remove it from the queue.
        if (!app.state<DeepLinkState>().accept(url)) return;
        bring_forward(app);
        (void)app.emit(EVENT_DEEP_LINK, framework::json{{"url", url}});
    } catch (const std::exception&) {
        // A failed broadcast is ignored.
    }
}

framework::Result drain_deep_links(framework::App& app, const framework::json&) {
    return framework::Result::ok(app.state<DeepLinkState>().drain());
}

void on_deep_link_urls(framework::App& app, const framework::json& payload) {
    if (!payload.is_array()) return;
    // Collected in full before anything is handed on, so a bad third element also stops the first
    // two.
    std::vector<std::string> urls;
    for (const auto& item : payload) {
        if (!item.is_string()) return;
        auto url = framework::parse_web_url(item.get<std::string>());
        if (!url) return;
        urls.push_back(url->href());
    }
    for (const auto& url : urls) handle_deep_link(app, url);
}

void on_second_instance(framework::App& app, const std::vector<std::string>& args, const std::string&) {
    bring_forward(app);
    std::vector<std::filesystem::path> paths;
    // Starts at 1 because the first argument is the program's own path.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (is_oauth_callback(arg)) {
            handle_deep_link(app, arg);
            continue;
        }
        if (arg.empty()) continue;
        // The desktop entry hands files opened from the file manager over as file URLs.
        std::filesystem::path path = arg;
        if (auto url = framework::clean_url_text(arg); url && framework::is_file_url(*url)) {
            auto local = framework::file_url_to_path(*url);
            // A file URL that has no local path is dropped rather than tried as a literal file
            // name.
            if (!local) continue;
            path = *local;
        }
        std::error_code ec;
        // Looks at the entry itself without following links, so a dangling link counts as existing
        // here; the import later skips symbolic links.
        auto status = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::exists(status)) continue;
        // Relative paths are taken against this instance's own working directory.
        auto absolute = std::filesystem::absolute(path, ec);
        paths.push_back(ec ? path : absolute);
    }
    if (!paths.empty()) handle_opened_files(app, std::move(paths));
}

}  // namespace shell

#include "run_event.hpp"

#include "deep_link/deep_link.hpp"
#include "file_import/file_import.hpp"
#include "framework/url.hpp"

namespace shell {

void route_opened_urls(const std::vector<std::string>& urls, const std::function<void(const std::string&)>& on_link,
                       const std::function<void(std::vector<std::filesystem::path>)>& on_files) {
    std::vector<std::filesystem::path> paths;
    for (const auto& raw : urls) {
        auto url = framework::clean_url_text(raw);
        if (!url) continue;
        if (framework::is_file_url(*url)) {
            if (auto path = framework::file_url_to_path(*url)) paths.push_back(std::move(*path));
            continue;
        }
        // In the parser's form, as the deep-link service hands links on, so that one link from
        // both roads is recognised as one.
        if (auto parsed = framework::parse_web_url(*url)) on_link(parsed->href());
    }
    if (!paths.empty()) on_files(std::move(paths));
}

void on_run_event(framework::App& app, const framework::RunEvent& event) {
    if (event.kind != framework::RunEventKind::OpenedUrls) return;
    route_opened_urls(
        event.urls, [&app](const std::string& url) { handle_deep_link(app, url); },
        [&app](std::vector<std::filesystem::path> paths) { handle_opened_files(app, std::move(paths)); });
}

}  // namespace shell

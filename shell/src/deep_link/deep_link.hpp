#pragma once
// Deep links: sign-in callback URLs arriving from the system (opened URLs, the deep-link service's
// event, a second launch), filtered for repeats, queued for a page that is not yet listening, and
// announced to the page with "wexly://deep-link".

#include "framework/app.hpp"

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace shell {

inline constexpr const char* EVENT_DEEP_LINK = "wexly://deep-link";

// Accepted callback URLs: the queue the page drains and the recent ones that count as repeats.
// Every member takes the one lock, and only for the bookkeeping.
class DeepLinkState {
public:
    static constexpr std::size_t kPendingLimit = 16;
    static constexpr std::size_t kRecentLimit = 64;

    // Accepts `url` unless it is among the recent ones: records it as recent (the oldest rolls off
    // after 64) and queues it (the oldest is dropped after 16). True when it was accepted.
    bool accept(const std::string& url);
    // Takes every queued URL out, oldest first.
    std::vector<std::string> drain();

    std::vector<std::string> pending() const;
    std::vector<std::string> recent() const;
    bool seen(const std::string& url) const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> pending_;
    std::deque<std::string> recent_;
    std::unordered_set<std::string> seen_;  // always the texts of recent_
};

// True for a sign-in callback URL: an absolute URL (URL Standard rules) with the scheme
// "to.wexly.desktop.oauth" or "wexly" and the host "callback", "oauth" or "oauth-callback" exactly.
bool is_oauth_callback(const std::string& text);

// Accepts a callback URL that is not a repeat: queues it, brings the main window forward and
// broadcasts "wexly://deep-link" {url}. Anything else is dropped silently. Never fails.
void handle_deep_link(framework::App& app, const std::string& url);

// Command: every queued URL, oldest first, as an array of texts. At once.
framework::Result drain_deep_links(framework::App& app, const framework::json& args);

// Listener of "deep-link://new-url": a JSON array of URL texts, handed on in order as their
// normalised texts; the whole event is ignored when any element is not a valid URL.
void on_deep_link_urls(framework::App& app, const framework::json& payload);

// A later launch of the program handed over its arguments (program path first) and working
// directory: the window comes forward, callback URLs go to `handle_deep_link`, existing paths to
// `handle_opened_files` in one call. Runs on a worker thread.
void on_second_instance(framework::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace shell

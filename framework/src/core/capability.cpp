/*
 * Decides whether a window may call a service's command, testing the page's origin, then the
 * window's label, then the allow list, and naming the first test that fails.
 */
#include "framework/capability.hpp"

namespace framework {

std::size_t Capability::command_count() const {
    std::size_t n = 0;
    for (const auto& [_, cmds] : allow) n += cmds.size();
    return n;
}

namespace {

bool label_matches(const std::string& pattern, std::string_view label) {
    if (pattern == "*") return true;
    // "main*" matches "main" and "main-2". substr clamps to the label's length, so a shorter label
    // just compares unequal.
    if (!pattern.empty() && pattern.back() == '*')
        return label.substr(0, pattern.size() - 1) == std::string_view(pattern).substr(0, pattern.size() - 1);
    return pattern == label;
}

}  // namespace

Status Capability::check(std::string_view service, std::string_view command, std::string_view window_label,
                         bool local_page) const {
    std::string name = std::string(service) + "|" + std::string(command);
    if (local_pages_only && !local_page)
        return Status::failure(name + " not allowed: only the application's own pages may call it");
    // With no window patterns listed, the call is refused.
    bool window_ok = false;
    for (const auto& w : windows) window_ok = window_ok || label_matches(w, window_label);
    if (!window_ok) return Status::failure(name + " not allowed on window " + std::string(window_label));
    auto it = allow.find(std::string(service));
    // An unlisted service and an unlisted command give the same message.
    if (it == allow.end() || !it->second.count(std::string(command)))
        return Status::failure(name + " not allowed by the capability");
    return Status::success();
}

}  // namespace framework

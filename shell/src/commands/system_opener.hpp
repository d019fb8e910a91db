#pragma once
// Opening an already accepted web or mail address on a Linux session that may lack a desktop
// environment: the desktop's default handler first, then the desktop portal (which a sandbox or a
// portal-only session offers), then xdg-open (which also knows $BROWSER and the usual browsers).

#include "framework/app.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// One way of opening an address; answers the reason when it could not.
struct OpenRoute {
    std::string name;
    std::function<framework::Status(const std::string& url)> open;
};

// Tries each route in order and stops at the first that opens `url`. When none does, the failure
// reads "no program could open the address (" + each route's "name: reason", joined by "; " + ")".
framework::Status open_by_first_route(const std::vector<OpenRoute>& routes, const std::string& url);

// org.freedesktop.portal.OpenURI on the session bus; waits up to `answer_timeout` for the portal's
// answer (it may show a chooser first). Any thread.
framework::Status open_with_portal(const std::string& url,
                                   std::chrono::milliseconds answer_timeout = std::chrono::minutes(1));

// `xdg-open url`, without a shell. An xdg-open that is still running after `settle` has started a
// browser that stays in the foreground, which counts as opened. Any thread.
framework::Status open_with_xdg_open(const std::string& url,
                                     std::chrono::milliseconds settle = std::chrono::seconds(10));

// The three routes in the order above; the opener of the program's shell service.
framework::Status open_in_system_browser(const std::string& url);

}  // namespace shell

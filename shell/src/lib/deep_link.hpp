#pragma once
// Deep links: the queue of accepted sign-in callback URLs shared between the handlers and the page.

#include "framework/app.hpp"

#include <string>

namespace shell {

struct DeepLinkState {};

// Accepts a callback URL, queues it, brings the window forward and tells the page.
void handle_deep_link(framework::App& app, const std::string& url);

}  // namespace shell

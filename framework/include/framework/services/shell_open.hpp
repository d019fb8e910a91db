#pragma once
// Opening addresses with the user's default application. Only web, mail and telephone addresses are
// opened: anything else is refused before any program starts.

#include "framework/app.hpp"
#include "framework/url.hpp"

#include <functional>
#include <string>

namespace framework {

class ShellOpenService : public Service {
public:
    // Starts the system's handler for `url`, detached; returns the launch error text.
    using Opener = std::function<Status(const std::string& url)>;

    ShellOpenService();
    std::string name() const override { return "shell"; }
    std::map<std::string, ServiceCommand> commands() override;

    // Checks the scheme, then hands the text unchanged to the opener. Any thread.
    Status open(const std::string& url);
    void set_opener(Opener opener) { opener_ = std::move(opener); }

private:
    Opener opener_;
};

// The default opener: GIO's default-handler launch (no shell, no option parsing of the text).
Status open_with_default_handler(const std::string& url);

}  // namespace framework

/*
 * Holds named commands that take a raw body, and runs one for a page after checking the page, its
 * window and the capability; the answer goes back through `respond`.
 */
#include "framework/binary_calls.hpp"

namespace framework {

// A second command under the same name replaces the first.
void BinaryCalls::add(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

void BinaryCalls::handle(App& app, const std::string& label, const std::string& page_uri, bool key_ok,
                         const std::string& command, std::string body,
                         std::function<void(BinaryAnswer)> respond) const {
    // The same refusals, in the same order, as a JSON message from a page.
    if (!key_ok || page_uri.rfind("desktop://", 0) != 0 || !app.get_window(label)) {
        respond(fail("forbidden origin"));
        return;
    }
    // A name like "store|load" is split at its first bar for the capability; commands_ is still
    // searched by the whole name.
    if (auto bar = command.find('|'); bar != std::string::npos) {
        if (auto st = app.config().capability.check(command.substr(0, bar), command.substr(bar + 1), label, true);
            !st.ok()) {
            respond(fail(st.error));
            return;
        }
    }
    auto it = commands_.find(command);
    if (it == commands_.end()) {
        respond(fail("Command " + command + " not found"));
        return;
    }
    // The task owns copies of the command and body, but holds the App by pointer, so the App must
    // outlive it.
    Command run = it->second;
    App* a = &app;
    app.spawn([a, run, body = std::move(body), respond = std::move(respond)] {
        try {
            respond(run(*a, body));
        } catch (const std::exception& e) {
            respond(fail(e.what()));
        }
    });
}

}  // namespace framework

#include "dispatcher.hpp"

#include "commands/secure_storage.hpp"

#include <algorithm>

namespace shell {

bool dispatch_command(App& app, Invocation& inv) {
    const auto& table = command_table();
    auto it = std::find_if(table.begin(), table.end(), [&](const CommandEntry& e) { return e.name == inv.command; });
    if (it == table.end()) return false;
    const CommandEntry entry = *it;
    auto run = [&app, entry](Invocation call) {
        Result result = Result::err("internal error");
        try {
            result = entry.body(app, call.args);
        } catch (const std::exception& e) {
            result = Result::err(e.what());
        }
        call.respond(std::move(result));
    };
    if (entry.keychain) {
        // The keychain's thread may still hold the call when the program quits and the App is gone: it
        // reaches the App only through its link, and the keychain bodies never use the App they get.
        run_on_keychain_thread([link = app.link(), run, call = std::move(inv)]() mutable {
            if (!link->alive()) return;  // nobody is left to answer
            auto respond = std::move(call.respond);
            call.respond = [link, respond](Result result) {
                (void)link->run_on_main([respond, result = std::move(result)] { respond(result); });
            };
            run(std::move(call));
        });
    } else if (entry.kind == CommandKind::AtOnce) {
        run(std::move(inv));
    } else {
        app.spawn([run, call = std::move(inv)]() mutable { run(std::move(call)); });
    }
    return true;
}

}  // namespace shell

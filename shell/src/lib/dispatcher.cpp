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
        run_on_keychain_thread([&app, run, call = std::move(inv)]() mutable {
            auto respond = std::move(call.respond);
            call.respond = [&app, respond](Result result) {
                (void)app.on_main([respond, result = std::move(result)] { respond(result); });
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

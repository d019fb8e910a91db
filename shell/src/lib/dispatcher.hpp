#pragma once
// The shell's command dispatcher: the front end's fourteen commands by exact name.

#include "framework/app.hpp"

#include <string_view>
#include <vector>

namespace shell {

using framework::App;
using framework::CommandKind;
using framework::Invocation;
using framework::json;
using framework::Result;

// A command body: reads its arguments (argument errors name the argument and the command), does the
// work, returns the answer. Runs on the main thread for at-once commands, on the pool for tasks, on the
// keychain's thread for the keychain commands.
using CommandBody = Result (*)(App&, const json& args);

struct CommandEntry {
    std::string_view name;
    CommandKind kind;
    CommandBody body;
    // An at-once command that may wait on the user (the keyring's prompt) runs on the keychain's
    // thread instead of the caller's, and its answer goes back on the main thread.
    bool keychain = false;
};

// Every command the shell answers.
const std::vector<CommandEntry>& command_table();

// Takes over a call whose name is one of the table's (exact, case-sensitive) and answers it, at once
// or from one task; returns false, leaving the call untouched, for any other name.
bool dispatch_command(App& app, Invocation& inv);

}  // namespace shell

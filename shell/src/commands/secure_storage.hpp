#pragma once
// Keychain storage: texts kept in the secure store under (service, account).

#include "commands/secret_store.hpp"
#include "lib/dispatcher.hpp"

#include <functional>

namespace shell {

// Success when both parts are 1 to 512 bytes long, else "invalid secure-storage key".
framework::Status check_secure_storage_key(const std::string& service, const std::string& account);

// The commands on a given store ({service, account[, value]}).
Result secure_storage_get(SecretStore& store, const json& args);
Result secure_storage_set(SecretStore& store, const json& args);
Result secure_storage_remove(SecretStore& store, const json& args);

// Runs `work` on the keychain's own thread, after everything posted before it. The keyring may hold
// a call for minutes while its prompt waits on the user; on that thread the window keeps painting
// meanwhile, and keychain calls still happen one at a time, in the order the page made them.
void run_on_keychain_thread(std::function<void()> work);

// The commands on the user's Secret Service.
Result secure_storage_get(App& app, const json& args);
Result secure_storage_set(App& app, const json& args);
Result secure_storage_remove(App& app, const json& args);

}  // namespace shell

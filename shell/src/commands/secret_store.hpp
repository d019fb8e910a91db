#pragma once
// The secure store behind the keychain commands: items keyed by (service, account), found by the
// current query or by the legacy one. On this platform the Secret Service (libsecret) holds them, with
// one schema per query; tests use the in-memory store.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace shell {

enum class SecretQuery { Current, Legacy };

// Status codes of the store's operations, with the keychain's meanings.
inline constexpr int kSecretSuccess = 0;
inline constexpr int kSecretNotFound = -25300;
inline constexpr int kSecretDuplicate = -25299;
inline constexpr int kSecretNotAvailable = -25291;
inline constexpr int kSecretLocked = -25308;
inline constexpr int kSecretTimedOut = -128;
inline constexpr int kSecretNoKeychain = -25294;

// Status texts for a session that lacks a usable keyring. The sign-in page recognises them and tells
// the user in plain words what is missing, so they are fixed here rather than taken from D-Bus.
inline constexpr const char* kNoSecretServiceText = "no Secret Service is running on the session bus";
inline constexpr const char* kKeyringDismissedText = "the keyring has no default collection and its prompt to create one was dismissed or could not be shown";
inline constexpr const char* kKeyringNotCreatedText = "the keyring has no default collection and could not create one";

struct SecretStatus {
    int code = kSecretSuccess;
    std::string description;  // the store's own text for the code; empty when it has none
    bool ok() const { return code == kSecretSuccess; }
    static SecretStatus success() { return {}; }
    static SecretStatus not_found() { return {kSecretNotFound, {}}; }
};

// The store's description of a status, or "error code " and the code in decimal.
std::string status_text(const SecretStatus& status);

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The item's bytes into `data`; not found when no item matches.
    virtual SecretStatus read(SecretQuery query, const std::string& service, const std::string& account,
                              std::string& data) = 0;
    // A new item; duplicate when one with the key exists (a store that replaces answers success).
    virtual SecretStatus add(SecretQuery query, const std::string& service, const std::string& account,
                             const std::string& data) = 0;
    // New bytes for the existing item; not found without one.
    virtual SecretStatus update(SecretQuery query, const std::string& service, const std::string& account,
                                const std::string& data) = 0;
    virtual SecretStatus remove(SecretQuery query, const std::string& service, const std::string& account) = 0;
};

// The user's Secret Service. A read or removal gives up after `timeout` (a locked collection waiting
// on a prompt nobody answers, an unresponsive service) instead of holding the caller. A write may meet
// the keyring's own prompt (to unlock it or to make its login keyring) and waits up to `prompt_timeout`;
// a write into a service without a default collection first asks the service to create one, whose
// prompt asks the user for the new keyring's password, for at most `prompt_timeout` too. After a failure that a new connection can
// cure (the service started or restarted since the last call) the connection is reopened and the
// operation tried once more.
std::unique_ptr<SecretStore> make_libsecret_store(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                                  std::chrono::milliseconds prompt_timeout = std::chrono::minutes(2));

// Items in memory, with statuses that tests can impose on any operation and query.
class MemorySecretStore : public SecretStore {
public:
    enum class Op { Read, Add, Update, Remove };

    SecretStatus read(SecretQuery query, const std::string& service, const std::string& account,
                      std::string& data) override;
    SecretStatus add(SecretQuery query, const std::string& service, const std::string& account,
                     const std::string& data) override;
    SecretStatus update(SecretQuery query, const std::string& service, const std::string& account,
                        const std::string& data) override;
    SecretStatus remove(SecretQuery query, const std::string& service, const std::string& account) override;

    // Every later `op` on `query` answers `status` (without effect) until `clear_failure`.
    void fail(Op op, SecretQuery query, SecretStatus status) { failures_[{op, query}] = std::move(status); }
    void clear_failure(Op op, SecretQuery query) { failures_.erase({op, query}); }

    void put(SecretQuery query, const std::string& service, const std::string& account, const std::string& data) {
        items_[{query, service, account}] = data;
    }
    std::optional<std::string> item(SecretQuery query, const std::string& service, const std::string& account) const;
    // Operations in call order, as "add current", "read legacy" …
    const std::vector<std::string>& calls() const { return calls_; }

private:
    const SecretStatus* imposed(Op op, SecretQuery query, const char* name);
    std::map<std::tuple<SecretQuery, std::string, std::string>, std::string> items_;
    std::map<std::pair<Op, SecretQuery>, SecretStatus> failures_;
    std::vector<std::string> calls_;
};

}  // namespace shell

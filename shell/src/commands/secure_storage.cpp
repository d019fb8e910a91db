/*
 * Gets, sets and removes texts in a secret store, moving items from the legacy query to the
 * current one as they are read. Each command reads its arguments, checks the key's size and only
 * then calls the store. The App overloads share one process-wide store, while the others take any
 * store, which lets the same logic run on the in-memory one. A separate queue runs posted work on
 * a single thread; the commands don't post to it themselves, so that is up to their caller.
 */
#include "commands/secure_storage.hpp"

#include "framework/args.hpp"

#include <glib.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace shell {
namespace {

constexpr std::size_t kMaxKeyBytes = 512;

struct Key {
    std::string service, account;
};

// Reads service and account (and the named extra text arguments) before anything else happens.
framework::Expected<Key> read_key(const json& args, const char* command) {
    auto service = framework::arg_string(args, "service", command);
    if (!service) return framework::fail(service.error());
    auto account = framework::arg_string(args, "account", command);
    if (!account) return framework::fail(account.error());
    return Key{std::move(*service), std::move(*account)};
}

// UTF-8 in the strict sense, NUL bytes included.
bool valid_utf8(const std::string& bytes) {
    // g_utf8_validate_len rejects NUL bytes, so the text is checked in the stretches between them:
    // "a", NUL, "b" is validated as "a" and then as "b". An empty text skips the loop and is
    // valid.
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(end - p)));
        const char* stop = nul ? nul : end;
        if (!g_utf8_validate_len(p, static_cast<gsize>(stop - p), nullptr)) return false;
        p = nul ? nul + 1 : end;
    }
    return true;
}

Result text_or_error(const std::string& bytes) {
    if (!valid_utf8(bytes)) return Result::err("keychain value is not valid UTF-8");
    return Result::ok(bytes);
}

// Adds the current item; on a duplicate, updates it instead.
SecretStatus write_current(SecretStore& store, const Key& key, const std::string& data) {
    SecretStatus s = store.add(SecretQuery::Current, key.service, key.account, data);
    // Only a duplicate leads to the update; other failures go back as they are. A store whose add
    // replaces the item, like the libsecret one, never gets here.
    if (s.code == kSecretDuplicate) s = store.update(SecretQuery::Current, key.service, key.account, data);
    return s;
}

// One thread that runs posted work in order. It lives as long as the process: a call may still be
// waiting on the keyring when the program ends.
class SerialThread {
public:
    SerialThread() { std::thread([this] { loop(); }).detach(); }
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers work posted before the wait began and spurious wake-ups, so
                // front() never meets an empty queue.
                ready_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs with the mutex released, so post() doesn't block while a call waits on a
            // prompt. Work must not throw: an exception leaving this thread would end the process.
            work();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

SecretStore& user_store() {
    static const std::unique_ptr<SecretStore> store = make_libsecret_store();
    return *store;
}

}  // namespace

void run_on_keychain_thread(std::function<void()> work) {
    static SerialThread* const thread = new SerialThread();  // never destroyed: see SerialThread
    thread->post(std::move(work));
}

framework::Status check_secure_storage_key(const std::string& service, const std::string& account) {
    // The size counts bytes, not characters: 200 characters of three bytes each make 600 and are
    // refused.
    auto fits = [](const std::string& s) { return !s.empty() && s.size() <= kMaxKeyBytes; };
    if (fits(service) && fits(account)) return framework::Status::success();
    return framework::Status::failure("invalid secure-storage key");
}

Result secure_storage_get(SecretStore& store, const json& args) {
    auto key = read_key(args, "secure_storage_get");
    if (!key) return Result::err(key.error());
    if (auto st = check_secure_storage_key(key->service, key->account); !st.ok()) return Result::err(st.error);

    std::string data;
    SecretStatus s = store.read(SecretQuery::Current, key->service, key->account, data);
    if (s.ok()) return text_or_error(data);
    // Only "not found" leads on to the legacy item. With a locked keyring, for example, a current
    // item may exist, and falling through could return an outdated legacy value or report none.
    if (s.code != kSecretNotFound) return Result::err("keychain read failed: " + status_text(s));

    s = store.read(SecretQuery::Legacy, key->service, key->account, data);
    if (s.code == kSecretNotFound) return Result::ok();
    // An unreadable legacy item is logged and answered like an absent one, with an empty success,
    // so the caller sees no stored value rather than an error.
    if (!s.ok()) {
        std::fprintf(stderr, "ignoring inaccessible legacy Keychain item during migration: %s\n",
                     status_text(s).c_str());
        return Result::ok();
    }
    // Found only under the legacy query: move it to the current one.
    SecretStatus moved = write_current(store, *key, data);
    // The legacy item is removed only after the current one is written. If the write fails, the
    // old item remains and the next get tries the move again. A failed removal is harmless to
    // later reads, which find the current item first.
    if (!moved.ok()) return Result::err("keychain migration failed: " + status_text(moved));
    (void)store.remove(SecretQuery::Legacy, key->service, key->account);
    return text_or_error(data);
}

Result secure_storage_set(SecretStore& store, const json& args) {
    auto key = read_key(args, "secure_storage_set");
    if (!key) return Result::err(key.error());
    auto value = framework::arg_string(args, "value", "secure_storage_set");
    if (!value) return Result::err(value.error());
    // The value is read before the key is checked, so a call with a missing value and an empty
    // service reports the value.
    if (auto st = check_secure_storage_key(key->service, key->account); !st.ok()) return Result::err(st.error);
    SecretStatus s = write_current(store, *key, *value);
    if (!s.ok()) return Result::err("keychain write failed: " + status_text(s));
    return Result::ok();
}

Result secure_storage_remove(SecretStore& store, const json& args) {
    auto key = read_key(args, "secure_storage_remove");
    if (!key) return Result::err(key.error());
    if (auto st = check_secure_storage_key(key->service, key->account); !st.ok()) return Result::err(st.error);
    // Both items have to go: a legacy one left behind would be moved back to the current query by
    // the next get. Its removal is attempted even when the current one fails, but only the current
    // status decides the answer.
    SecretStatus current = store.remove(SecretQuery::Current, key->service, key->account);
    (void)store.remove(SecretQuery::Legacy, key->service, key->account);
    // Removing an absent item counts as success, so a repeated remove is fine.
    if (!current.ok() && current.code != kSecretNotFound)
        return Result::err("keychain delete failed: " + status_text(current));
    return Result::ok();
}

Result secure_storage_get(App&, const json& args) { return secure_storage_get(user_store(), args); }
Result secure_storage_set(App&, const json& args) { return secure_storage_set(user_store(), args); }
Result secure_storage_remove(App&, const json& args) { return secure_storage_remove(user_store(), args); }

}  // namespace shell

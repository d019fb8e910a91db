// The Secret Service behind the keychain commands: one schema for current items and one for items
// written by older versions (the legacy query), both keyed by the attributes service and account.

#include "commands/secret_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <variant>

namespace shell {
namespace {

const SecretSchema* schema(SecretQuery query) {
    static const SecretSchema current = {
        "to.wexly.desktop.SecureStorage",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    static const SecretSchema legacy = {
        "to.wexly.desktop.SecureStorage.Legacy",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return query == SecretQuery::Current ? &current : &legacy;
}

// Cancels the operation in flight once `timeout` has passed.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this, timeout] {
            std::unique_lock lock(mutex_);
            if (!done_cv_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread watcher_;
};

// How a failed call ended, and whether a fresh connection may cure it.
struct Failure {
    SecretStatus status;
    bool reconnect = false;            // the shared connection may be stale: reopen it and try again
    bool no_default_collection = false;
};

bool service_missing(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           (error->domain == G_DBUS_ERROR && error->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED &&
            error->code <= G_DBUS_ERROR_SPAWN_FAILED);
}

Failure classify(GError* error) {
    Failure f{{kSecretNotAvailable, error->message ? error->message : ""}};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        f.status = {kSecretTimedOut, "the Secret Service did not answer in time"};
    } else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
        f.status.code = kSecretLocked;
    } else if (service_missing(error)) {
        f.status.description = kNoSecretServiceText;
        f.reconnect = true;
    } else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        // The default alias names a collection that does not exist (a keyring daemon started
        // outside a desktop login has none; gnome-keyring answers "Object does not exist at path
        // …/collection/login" as an unknown method).
        f.no_default_collection = true;
        f.reconnect = true;
    } else {
        // Most often a session or object of a service that restarted since the connection was made.
        f.reconnect = true;
    }
    g_error_free(error);
    return f;
}

// libsecret keeps one shared connection with an open session; after the service restarts, that
// session no longer exists. Dropping it makes the next call connect anew.
void drop_connection() { secret_service_disconnect(); }

using Outcome = std::variant<SecretStatus, Failure>;

class LibsecretStore : public SecretStore {
public:
    LibsecretStore(std::chrono::milliseconds timeout, std::chrono::milliseconds prompt_timeout)
        : timeout_(timeout), prompt_timeout_(prompt_timeout) {}

    SecretStatus read(SecretQuery query, const std::string& service, const std::string& account,
                      std::string& data) override {
        return retried([&]() -> Outcome {
            Deadline deadline(timeout_);
            GError* error = nullptr;
            SecretValue* value = secret_password_lookup_binary_sync(schema(query), deadline.cancellable(), &error,
                                                                    "service", service.c_str(), "account",
                                                                    account.c_str(), nullptr);
            if (error) return classify(error);
            if (!value) return SecretStatus::not_found();
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            data.assign(bytes, length);
            secret_value_unref(value);
            return SecretStatus::success();
        });
    }

    // The Secret Service replaces an item with the same attributes, so an add never meets a duplicate.
    SecretStatus add(SecretQuery query, const std::string& service, const std::string& account,
                     const std::string& data) override {
        return store(query, service, account, data);
    }

    SecretStatus update(SecretQuery query, const std::string& service, const std::string& account,
                        const std::string& data) override {
        return store(query, service, account, data);
    }

    SecretStatus remove(SecretQuery query, const std::string& service, const std::string& account) override {
        return retried([&]() -> Outcome {
            Deadline deadline(timeout_);
            GError* error = nullptr;
            gboolean removed = secret_password_clear_sync(schema(query), deadline.cancellable(), &error, "service",
                                                          service.c_str(), "account", account.c_str(), nullptr);
            if (error) return classify(error);
            return removed ? SecretStatus::success() : SecretStatus::not_found();
        });
    }

private:

    // Runs `op`. A failure that a new connection may cure is tried again on a new connection; a write
    // that found no default collection gets one first (once).
    template <class Op>
    SecretStatus retried(Op op, bool may_create = false) {
        bool created = false;
        for (int round = 0;; ++round) {
            Outcome outcome = op();
            if (auto* s = std::get_if<SecretStatus>(&outcome)) return *s;
            Failure& f = std::get<Failure>(outcome);
            if (!f.reconnect || round == 2) return f.status;
            if (f.no_default_collection && (!may_create || created)) return f.status;
            if (!f.no_default_collection && round == 1) return f.status;
            drop_connection();
            if (f.no_default_collection) {
                if (SecretStatus made = create_default_collection(); !made.ok()) return made;
                created = true;
            }
        }
    }

    SecretStatus store(SecretQuery query, const std::string& service, const std::string& account,
                       const std::string& data) {
        return retried(
            [&]() -> Outcome {
                // The keyring may ask the user first (to unlock it, or to make the login keyring).
                Deadline deadline(prompt_timeout_);
                GError* error = nullptr;
                SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain");
                std::string label = service + " " + account;
                gboolean stored = secret_password_store_binary_sync(schema(query), SECRET_COLLECTION_DEFAULT,
                                                                    label.c_str(), value, deadline.cancellable(),
                                                                    &error, "service", service.c_str(), "account",
                                                                    account.c_str(), nullptr);
                secret_value_unref(value);
                if (error) return classify(error);
                if (!stored) return SecretStatus{kSecretNotAvailable, {}};
                return SecretStatus::success();
            },
            true);
    }

    // Asks the service for a new collection under the default alias. The service shows its own prompt
    // for the new keyring's password; dismissing it leaves the service without one.
    SecretStatus create_default_collection() {
        Deadline deadline(prompt_timeout_);
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &error);
        if (error) return classify(error).status;
        SecretCollection* collection = secret_collection_create_sync(
            service, "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE, deadline.cancellable(), &error);
        g_object_unref(service);
        if (collection) {
            g_object_unref(collection);
            return SecretStatus::success();
        }
        if (!error) return {kSecretNoKeychain, kKeyringDismissedText};
        Failure f = classify(error);
        if (f.status.code == kSecretTimedOut || f.status.description == kNoSecretServiceText) return f.status;
        // A dismissed prompt, and one the service could not show, leave no collection behind ("/").
        if (f.no_default_collection) return {kSecretNoKeychain, kKeyringDismissedText};
        std::fprintf(stderr, "keychain: creating the default keyring failed: %s\n", f.status.description.c_str());
        return {kSecretNoKeychain, kKeyringNotCreatedText};
    }

    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds prompt_timeout_;
};

}  // namespace

std::unique_ptr<SecretStore> make_libsecret_store(std::chrono::milliseconds timeout,
                                                  std::chrono::milliseconds prompt_timeout) {
    return std::make_unique<LibsecretStore>(timeout, prompt_timeout);
}

}  // namespace shell

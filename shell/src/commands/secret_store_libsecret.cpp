// The Secret Service behind the keychain commands: one schema for current items and one for items
// written by older versions (the legacy query), both keyed by the attributes service and account.

#include "commands/secret_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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

SecretStatus failure(GError* error) {
    SecretStatus s{kSecretNotAvailable, error->message ? error->message : ""};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        s = {kSecretTimedOut, "the Secret Service did not answer in time"};
    else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        s.code = kSecretLocked;
    g_error_free(error);
    return s;
}

class LibsecretStore : public SecretStore {
public:
    explicit LibsecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    SecretStatus read(SecretQuery query, const std::string& service, const std::string& account,
                      std::string& data) override {
        Deadline deadline(timeout_);
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(schema(query), deadline.cancellable(), &error,
                                                                "service", service.c_str(), "account",
                                                                account.c_str(), nullptr);
        if (error) return failure(error);
        if (!value) return SecretStatus::not_found();
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        data.assign(bytes, length);
        secret_value_unref(value);
        return SecretStatus::success();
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
        Deadline deadline(timeout_);
        GError* error = nullptr;
        gboolean removed = secret_password_clear_sync(schema(query), deadline.cancellable(), &error, "service",
                                                      service.c_str(), "account", account.c_str(), nullptr);
        if (error) return failure(error);
        return removed ? SecretStatus::success() : SecretStatus::not_found();
    }

private:
    SecretStatus store(SecretQuery query, const std::string& service, const std::string& account,
                       const std::string& data) {
        Deadline deadline(timeout_);
        GError* error = nullptr;
        SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain");
        std::string label = service + " " + account;
        gboolean stored = secret_password_store_binary_sync(schema(query), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                            value, deadline.cancellable(), &error, "service",
                                                            service.c_str(), "account", account.c_str(), nullptr);
        secret_value_unref(value);
        if (error) return failure(error);
        if (!stored) return {kSecretNotAvailable, {}};
        return SecretStatus::success();
    }

    std::chrono::milliseconds timeout_;
};

}  // namespace

std::unique_ptr<SecretStore> make_libsecret_store(std::chrono::milliseconds timeout) {
    return std::make_unique<LibsecretStore>(timeout);
}

}  // namespace shell

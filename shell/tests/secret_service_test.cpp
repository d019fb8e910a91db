// Against a real Secret Service: run through tests/with_secret_service.sh, which starts a private
// session bus with an unlocked gnome-keyring, one without any collection, or none at all. Skipped
// anywhere else, so a developer's own keyring is never touched.

#include "commands/secure_storage.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace shell {
namespace {

// An unset variable matches no state, so an ordinary test run skips every fixture below.
bool keyring_is(const char* state) {
    const char* s = std::getenv("WEXLY_SECRET_SERVICE_TEST");
    return s && std::string(s) == state;
}

// GTEST_SKIP in SetUp keeps the test body from running at all. The three fixtures ask for
// different values of one variable, so a single run exercises at most one of them.
class SecretServiceIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        if (!keyring_is("unlocked")) GTEST_SKIP() << "needs tests/with_secret_service.sh";
    }
};

class SecretServiceWithoutKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (!keyring_is("absent")) GTEST_SKIP() << "needs WEXLY_KEYRING=absent tests/with_secret_service.sh";
    }
};

class SecretServiceStartedLater : public ::testing::Test {
protected:
    void SetUp() override {
        if (!keyring_is("none")) GTEST_SKIP() << "needs WEXLY_KEYRING=none tests/with_secret_service.sh";
    }
};

// The unique name that owns the Secret Service's name on the session bus, or empty.
std::string secret_service_owner() {
    // GLib shares one session connection within the process, so the unref below gives back this
    // function's reference and does not close the bus for others.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return {};
    // The question goes to the bus daemon, not to the keyring, so asking does not start a service.
    // A name without an owner is answered with an error, which gives a null reply and so an empty
    // string. The call waits two seconds at most.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return {};
    const gchar* owner = nullptr;
    // The & in the format borrows the string from the reply, so it has to be copied before the
    // reply is released.
    g_variant_get(reply, "(&s)", &owner);
    std::string out = owner;
    g_variant_unref(reply);
    return out;
}

// Starts an unlocked gnome-keyring (replacing the running one with `replace`) and waits until it
// owns the Secret Service's name.
void start_keyring(bool replace) {
    // Remembering the old owner lets the loop tell a replacement from the daemon being replaced.
    // If the name belonged to :1.5, the wait goes on while the answer is empty or still :1.5, and
    // ends at, say, :1.9. With no earlier owner, the first one found ends it.
    std::string before = secret_service_owner();
    // The daemon reads the unlock password from standard input, and printf adds no newline that
    // would become part of it.
    std::string cmd = std::string("printf wexly-test | gnome-keyring-daemon --unlock --components=secrets") +
                      (replace ? " --replace" : "") + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::string now = secret_service_owner(); now.empty() || now == before; now = secret_service_owner()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keyring did not take the bus name";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

json key(const std::string& account) { return {{"service", "to.wexly.desktop.test"}, {"account", account}}; }
json key_value(const std::string& account, const std::string& value) {
    json k = key(account);
    k["value"] = value;
    return k;
}

TEST_F(SecretServiceIntegration, StoresReadsReplacesAndRemoves) {
    auto t = shell::testing::make_shell_app();
    // An item that does not exist is not an error: get answers null, and so does removing it.
    EXPECT_EQ(t->call("secure_storage_get", key("absent")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_remove", key("absent")).value(), nullptr);

    ASSERT_EQ(t->call("secure_storage_set", key_value("tokens", "first")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "first");
    // Setting the same key again must replace the value, and the check mark shows that text beyond
    // ASCII survives the round trip.
    ASSERT_TRUE(t->call("secure_storage_set", key_value("tokens", "second ✓")).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "second ✓");

    // The 512-byte limit on key parts does not apply to values. The running alphabet makes cut or
    // shuffled data visible; the last letter, at i = 4095, is 'n' because 4095 % 26 is 13.
    std::string big;
    for (int i = 0; i < 4096; ++i) big.push_back(static_cast<char>('a' + i % 26));
    ASSERT_TRUE(t->call("secure_storage_set", key_value("big", big)).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("big")).value(), big);

    ASSERT_TRUE(t->call("secure_storage_remove", key("tokens")).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_get", key("big")).value(), big) << "other items stay";
}

TEST_F(SecretServiceIntegration, LegacyItemMovesToTheCurrentSchema) {
    // The set command writes only current items, so the legacy one is planted through the store
    // itself.
    auto store = make_libsecret_store();
    ASSERT_TRUE(store->add(SecretQuery::Legacy, "to.wexly.desktop.test", "old", "from before").ok());
    EXPECT_EQ(secure_storage_get(*store, key("old")).value(), "from before");
    std::string data;
    // The get above has already moved the item, so the legacy lookup must miss and the current one
    // must hit.
    EXPECT_EQ(store->read(SecretQuery::Legacy, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
    ASSERT_TRUE(store->read(SecretQuery::Current, "to.wexly.desktop.test", "old", data).ok());
    EXPECT_EQ(data, "from before");

    // Remove clears both schemas.
    ASSERT_TRUE(store->add(SecretQuery::Legacy, "to.wexly.desktop.test", "old", "again").ok());
    ASSERT_TRUE(secure_storage_remove(*store, key("old")).is_ok());
    EXPECT_EQ(store->read(SecretQuery::Legacy, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
    EXPECT_EQ(store->read(SecretQuery::Current, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
}

TEST_F(SecretServiceWithoutKeyring, WriteAsksForADefaultCollectionAndSaysWhyThereIsNone) {
    // The daemon has no collection and no prompter can ask for the new keyring's password.
    auto t = shell::testing::make_shell_app();
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), nullptr) << "nothing can be stored, so none found";
    EXPECT_EQ(t->call("secure_storage_set", key_value("tokens", "v")).error(),
              std::string("keychain write failed: ") + kKeyringDismissedText);
    EXPECT_TRUE(t->call("secure_storage_remove", key("tokens")).is_ok());
    // An unrelated command shows that the shell keeps working after the refused write.
    EXPECT_EQ(t->call("get_app_version").value(), "0.4.1");
}

TEST_F(SecretServiceStartedLater, NamesTheMissingServiceThenUsesOneThatStartsOrRestarts) {
    auto t = shell::testing::make_shell_app();
    const std::string missing = kNoSecretServiceText;
    // The three commands report the same cause, each behind its own prefix, so a caller can tell
    // which action failed.
    EXPECT_EQ(t->call("secure_storage_set", key_value("tokens", "v")).error(), "keychain write failed: " + missing);
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).error(), "keychain read failed: " + missing);
    EXPECT_EQ(t->call("secure_storage_remove", key("tokens")).error(), "keychain delete failed: " + missing);

    // A keyring that appears while the program runs serves the next call.
    start_keyring(false);
    // The same shell is used from before the keyring started, so an earlier failure must not be
    // remembered. Comparing the error with an empty string makes a failing run print the text.
    ASSERT_EQ(t->call("secure_storage_set", key_value("tokens", "v")).error(), "");
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "v");

    // A restarted keyring no longer knows the earlier connection's session.
    start_keyring(true);
    // The value now comes from the new daemon, so it must have outlived the old one, and the
    // command has to recover without the caller trying again.
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "v");
    // Writing is checked apart from reading, since it too depends on a session with the new
    // daemon.
    ASSERT_EQ(t->call("secure_storage_set", key_value("tokens", "w")).error(), "");
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "w");
}

}  // namespace
}  // namespace shell

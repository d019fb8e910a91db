// Against a real Secret Service: run through tests/with_secret_service.sh, which starts a private
// session bus with an unlocked gnome-keyring. Skipped anywhere else, so a developer's own keyring is
// never touched.

#include "commands/secure_storage.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shell {
namespace {

bool keyring_is(const char* state) {
    const char* s = std::getenv("WEXLY_SECRET_SERVICE_TEST");
    return s && std::string(s) == state;
}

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

json key(const std::string& account) { return {{"service", "to.wexly.desktop.test"}, {"account", account}}; }
json key_value(const std::string& account, const std::string& value) {
    json k = key(account);
    k["value"] = value;
    return k;
}

TEST_F(SecretServiceIntegration, StoresReadsReplacesAndRemoves) {
    auto t = shell::testing::make_shell_app();
    EXPECT_EQ(t->call("secure_storage_get", key("absent")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_remove", key("absent")).value(), nullptr);

    ASSERT_EQ(t->call("secure_storage_set", key_value("tokens", "first")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "first");
    ASSERT_TRUE(t->call("secure_storage_set", key_value("tokens", "second ✓")).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), "second ✓");

    std::string big;
    for (int i = 0; i < 4096; ++i) big.push_back(static_cast<char>('a' + i % 26));
    ASSERT_TRUE(t->call("secure_storage_set", key_value("big", big)).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("big")).value(), big);

    ASSERT_TRUE(t->call("secure_storage_remove", key("tokens")).is_ok());
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), nullptr);
    EXPECT_EQ(t->call("secure_storage_get", key("big")).value(), big) << "other items stay";
}

TEST_F(SecretServiceIntegration, LegacyItemMovesToTheCurrentSchema) {
    auto store = make_libsecret_store();
    ASSERT_TRUE(store->add(SecretQuery::Legacy, "to.wexly.desktop.test", "old", "from before").ok());
    EXPECT_EQ(secure_storage_get(*store, key("old")).value(), "from before");
    std::string data;
    EXPECT_EQ(store->read(SecretQuery::Legacy, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
    ASSERT_TRUE(store->read(SecretQuery::Current, "to.wexly.desktop.test", "old", data).ok());
    EXPECT_EQ(data, "from before");

    // Remove clears both schemas.
    ASSERT_TRUE(store->add(SecretQuery::Legacy, "to.wexly.desktop.test", "old", "again").ok());
    ASSERT_TRUE(secure_storage_remove(*store, key("old")).is_ok());
    EXPECT_EQ(store->read(SecretQuery::Legacy, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
    EXPECT_EQ(store->read(SecretQuery::Current, "to.wexly.desktop.test", "old", data).code, kSecretNotFound);
}

TEST_F(SecretServiceWithoutKeyring, CommandsAnswerTheServicesErrorAndTheLoopGoesOn) {
    auto t = shell::testing::make_shell_app();
    EXPECT_EQ(t->call("secure_storage_get", key("tokens")).value(), nullptr) << "nothing can be stored, so none found";
    Result set = t->call("secure_storage_set", key_value("tokens", "v"));
    EXPECT_EQ(set.error().rfind("keychain write failed: ", 0), 0u) << set.error();
    EXPECT_GT(set.error().size(), std::string("keychain write failed: ").size());
    EXPECT_TRUE(t->call("secure_storage_remove", key("tokens")).is_ok());
    EXPECT_EQ(t->call("get_app_version").value(), "0.4.1");
}

}  // namespace
}  // namespace shell

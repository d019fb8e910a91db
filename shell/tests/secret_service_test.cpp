// Against a real Secret Service: run through tests/with_secret_service.sh, which starts a private
// session bus with an unlocked gnome-keyring. Skipped anywhere else, so a developer's own keyring is
// never touched.

#include "commands/secure_storage.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shell {
namespace {

class SecretServiceIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("WEXLY_SECRET_SERVICE_TEST")) GTEST_SKIP() << "needs tests/with_secret_service.sh";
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

}  // namespace
}  // namespace shell

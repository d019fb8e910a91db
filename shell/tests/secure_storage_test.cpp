/*
 * Fixes the contract of the secure-storage commands: which keys they accept, what they answer on
 * failure, and how items move from the legacy store to the current one. All tests but the last
 * call the command functions on a MemorySecretStore, which logs each call as text such as "read
 * current" and can be told to fail one operation on one of the two stores. A test can therefore
 * check the answer, the items left behind and the order of the steps. The last test sends the
 * commands through a whole shell whose session bus cannot be reached.
 */
#include "commands/secure_storage.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace shell {
namespace {

using Op = MemorySecretStore::Op;
constexpr auto kCurrent = SecretQuery::Current;
constexpr auto kLegacy = SecretQuery::Legacy;

json key(const std::string& service, const std::string& account) { return {{"service", service}, {"account", account}}; }
json key_value(const std::string& service, const std::string& account, const std::string& value) {
    return {{"service", service}, {"account", account}, {"value", value}};
}

// The count is in units, not bytes: 256 times the two-byte "é" gives 512 bytes.
std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(SecureStorage, KeyPartsMustBeOneTo512Bytes) {
    struct Case { std::string part; bool accepted; };
    // The cases sit on both sides of the limit and tell bytes from characters. "€" takes three
    // bytes, so 170 of them plus "ab" make 510 + 2 = 512 and pass, while 200 make 600 and fail
    // although they are far fewer than 512 characters.
    const Case cases[] = {
        {"a", true},
        {repeat("a", 512), true},
        {repeat("é", 256), true},      // 512 bytes of two-byte characters
        {repeat("a", 513), false},
        {"", false},
        {repeat("€", 200), false},     // 200 characters, 600 bytes
        {repeat("€", 170) + "ab", true},  // 512 bytes
    };
    for (const auto& k : cases) {
        // The part under test is tried as service and as account, next to a valid partner, so a
        // check on only one of them would be noticed.
        for (bool as_service : {true, false}) {
            MemorySecretStore store;
            // Get and remove have no use for the value, but carrying it lets one argument object
            // serve all three commands.
            json args = as_service ? key_value(k.part, "acct", "v") : key_value("svc", k.part, "v");
            using Body = Result (*)(SecretStore&, const json&);
            // The casts give the three functions one type so that they fit in a list. They share a
            // store, so for an accepted key the get and the remove work on what the set stored.
            for (Body command : {Body(secure_storage_set), Body(secure_storage_get), Body(secure_storage_remove)}) {
                Result r = command(store, args);
                if (k.accepted) EXPECT_TRUE(r.is_ok()) << k.part.size() << ": " << r.error();
                else EXPECT_EQ(r.error(), "invalid secure-storage key") << k.part.size();
            }
            if (!k.accepted) EXPECT_TRUE(store.calls().empty()) << "a refused key never reaches the store";
        }
    }
}

TEST(SecureStorage, SetGetReplaceAndRemove) {
    MemorySecretStore store;
    // Absence is a success with a null value, so callers need not tell it from a failure by its
    // text.
    EXPECT_EQ(secure_storage_get(store, key("svc", "tokens")).value(), nullptr) << "nothing stored yet";
    EXPECT_EQ(secure_storage_remove(store, key("svc", "tokens")).value(), nullptr) << "removing nothing is fine";

    ASSERT_TRUE(secure_storage_set(store, key_value("svc", "tokens", "first")).is_ok());
    EXPECT_EQ(secure_storage_get(store, key("svc", "tokens")).value(), "first");
    ASSERT_TRUE(secure_storage_set(store, key_value("svc", "tokens", "second ✓")).is_ok());
    EXPECT_EQ(secure_storage_get(store, key("svc", "tokens")).value(), "second ✓");
    EXPECT_EQ(store.item(kLegacy, "svc", "tokens"), std::nullopt) << "set never touches the legacy store";
    EXPECT_EQ(secure_storage_get(store, key("svc", "other")).value(), nullptr) << "the account is part of the key";

    // Items in both stores are removed from both.
    store.put(kLegacy, "svc", "tokens", "old");
    ASSERT_TRUE(secure_storage_remove(store, key("svc", "tokens")).is_ok());
    EXPECT_EQ(store.item(kCurrent, "svc", "tokens"), std::nullopt);
    EXPECT_EQ(store.item(kLegacy, "svc", "tokens"), std::nullopt);
}

TEST(SecureStorage, SecondSetUpdatesAfterTheAddReportsADuplicate) {
    MemorySecretStore store;
    store.put(kCurrent, "svc", "acct", "old");
    ASSERT_TRUE(secure_storage_set(store, key_value("svc", "acct", "new")).is_ok());
    // Set does not look first: it tries to add, and only the answer that the item exists leads to
    // an update.
    EXPECT_EQ(store.calls(), (std::vector<std::string>{"add current", "update current"}));
    EXPECT_EQ(store.item(kCurrent, "svc", "acct"), "new");
}

TEST(SecureStorage, LegacyItemsMoveOnTheirFirstRead) {
    MemorySecretStore store;
    store.put(kLegacy, "svc", "acct", "legacy value");
    EXPECT_EQ(secure_storage_get(store, key("svc", "acct")).value(), "legacy value");
    EXPECT_EQ(store.item(kCurrent, "svc", "acct"), "legacy value");
    EXPECT_EQ(store.item(kLegacy, "svc", "acct"), std::nullopt);
    // The order protects the value: it is added to the current store before the legacy item is
    // removed, so a stop in between leaves at least one copy.
    EXPECT_EQ(store.calls(),
              (std::vector<std::string>{"read current", "read legacy", "add current", "remove legacy"}));
    // The legacy item is gone by now, so this answer can come only from the current store.
    EXPECT_EQ(secure_storage_get(store, key("svc", "acct")).value(), "legacy value");

    // A value set while a legacy item exists hides it.
    store.put(kLegacy, "svc", "hidden", "stale");
    ASSERT_TRUE(secure_storage_set(store, key_value("svc", "hidden", "fresh")).is_ok());
    // Get asks the current store first and stops at a hit, so the stale legacy value is never
    // reached.
    EXPECT_EQ(secure_storage_get(store, key("svc", "hidden")).value(), "fresh");
}

TEST(SecureStorage, FailedMigrationKeepsTheLegacyItemAndIsRetried) {
    MemorySecretStore store;
    store.put(kLegacy, "svc", "acct", "legacy value");
    // The status has a code but no text, so the message falls back to "error code -34".
    store.fail(Op::Add, kCurrent, {-34, {}});
    // The legacy value had been read by then, yet the command answers the error and not the value.
    // The failed add also keeps it from going on to the removal.
    EXPECT_EQ(secure_storage_get(store, key("svc", "acct")).error(), "keychain migration failed: error code -34");
    EXPECT_EQ(store.item(kLegacy, "svc", "acct"), "legacy value");
    EXPECT_EQ(store.item(kCurrent, "svc", "acct"), std::nullopt);

    store.clear_failure(Op::Add, kCurrent);
    // Nothing of the failed attempt has to be cleaned up: the same call finds the legacy item
    // again and completes the move.
    EXPECT_EQ(secure_storage_get(store, key("svc", "acct")).value(), "legacy value");
    EXPECT_EQ(store.item(kLegacy, "svc", "acct"), std::nullopt);
}

TEST(SecureStorage, StoreFailuresAnswerTheirTexts) {
    // One row makes a single operation on a single store fail and states what the command answers.
    // A null error means the command must succeed all the same, and only then is answer compared.
    struct Case {
        Op op;
        SecretQuery query;
        SecretStatus status;
        const char* command;
        json answer;      // for a success
        const char* error;
    };
    // When a status has a text, that text alone is shown and the code does not appear; rows with
    // an empty text show the code.
    const SecretStatus denied{-25293, "The user name or passphrase you entered is not correct."};
    const Case cases[] = {
        {Op::Read, kCurrent, denied, "get", nullptr,
         "keychain read failed: The user name or passphrase you entered is not correct."},
        {Op::Read, kCurrent, {-50, {}}, "get", nullptr, "keychain read failed: error code -50"},
        // An unreadable legacy item reads as absent (and is logged).
        {Op::Read, kLegacy, denied, "get", nullptr, nullptr},
        {Op::Add, kCurrent, {-61, "write denied"}, "set", nullptr, "keychain write failed: write denied"},
        {Op::Update, kCurrent, {-61, {}}, "set", nullptr, "keychain write failed: error code -61"},
        {Op::Remove, kCurrent, {-61, {}}, "remove", nullptr, "keychain delete failed: error code -61"},
        // The legacy delete's outcome is ignored.
        {Op::Remove, kLegacy, {-61, {}}, "remove", nullptr, nullptr},
    };
    for (const auto& k : cases) {
        MemorySecretStore store;
        store.put(kCurrent, "svc", "dup", "x");  // so that a set reaches update
        // Only this pair of operation and store fails. In the update row the add still works as
        // usual and reports the duplicate, which is how the command gets to the failing update.
        store.fail(k.op, k.query, k.status);
        std::string command = k.command;
        json args = command == "set" ? key_value("svc", "dup", "v") : key("svc", "dup");
        // The read rows need an account that is not stored: "dup" would be found in the current
        // store, and the legacy read that is meant to fail would not happen.
        if (k.op == Op::Read) args = key("svc", "absent");
        ::testing::internal::CaptureStderr();
        Result r = command == "get" ? secure_storage_get(store, args)
                   : command == "set" ? secure_storage_set(store, args)
                                      : secure_storage_remove(store, args);
        // The capture covers just the command, so the text compared below is exactly what it
        // logged.
        std::string err = ::testing::internal::GetCapturedStderr();
        if (k.error) {
            EXPECT_EQ(r.error(), k.error) << command;
        } else {
            ASSERT_TRUE(r.is_ok()) << command << ": " << r.error();
            // The successful rows answer JSON null: a legacy item that cannot be read looks like
            // no item, and a remove has no value to give.
            EXPECT_EQ(r.value(), k.answer);
        }
        if (k.op == Op::Read && k.query == kLegacy)
            EXPECT_EQ(err, "ignoring inaccessible legacy Keychain item during migration: "
                           "The user name or passphrase you entered is not correct.\n");
        if (k.op == Op::Remove && k.query == kCurrent) {
            EXPECT_EQ(store.calls().back(), "remove legacy") << "the legacy delete runs after a failed one";
        }
    }
}

TEST(SecureStorage, InvalidUtf8IsRefusedOnEveryRead) {
    MemorySecretStore store;
    // The bytes 0xff and 0xfe never occur in UTF-8. Reading twice shows that the refusal does not
    // delete or alter the item.
    store.put(kCurrent, "svc", "bad", "\xff\xfe");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(secure_storage_get(store, key("svc", "bad")).error(), "keychain value is not valid UTF-8");
    // A legacy item that is not UTF-8 is moved all the same.
    store.put(kLegacy, "svc", "old", "ok\xc3");
    EXPECT_EQ(secure_storage_get(store, key("svc", "old")).error(), "keychain value is not valid UTF-8");
    EXPECT_EQ(store.item(kCurrent, "svc", "old"), "ok\xc3");
    EXPECT_EQ(store.item(kLegacy, "svc", "old"), std::nullopt);
    // NUL bytes and four-byte characters are valid text.
    store.put(kCurrent, "svc", "nul", std::string("a\0b😀", 7));
    EXPECT_EQ(secure_storage_get(store, key("svc", "nul")).value(), std::string("a\0b😀", 7));
}

TEST(SecureStorage, ArgumentsAreReadBeforeTheKeyIsChecked) {
    MemorySecretStore store;
    struct Case { json args; const char* argument; };
    // The last two rows hold two problems each, and the message shows which is found first. With
    // service 1 and an empty account, the wrong type of service is named. With an empty service
    // and a null account, it is the account, so the empty key has not been judged yet.
    const Case cases[] = {
        {json::object(), "`service`"},
        {{{"service", "s"}}, "`account`"},
        {{{"service", 1}, {"account", ""}}, "`service`"},
        {{{"service", ""}, {"account", nullptr}}, "`account`"},
    };
    for (const auto& k : cases) {
        Result r = secure_storage_get(store, k.args);
        EXPECT_NE(r.error().find(k.argument), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("secure_storage_get"), std::string::npos) << r.error();
    }
    // Both key parts are empty, which alone would be an invalid key, but the missing value is
    // reported first.
    EXPECT_NE(secure_storage_set(store, key("", "")).error().find("`value`"), std::string::npos);
    EXPECT_TRUE(store.calls().empty());
}

TEST(SecureStorage, WithoutASecretServiceTheCommandsAnswerErrorsPromptly) {
    // A session bus that does not exist: every operation fails at once with the bus's own text.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wexly-test-bus", 1);
    auto t = shell::testing::make_shell_app();
    auto started = std::chrono::steady_clock::now();
    Result get = t->call("secure_storage_get", key("svc", "acct"));
    Result set = t->call("secure_storage_set", key_value("svc", "acct", "v"));
    Result remove = t->call("secure_storage_remove", key("svc", "acct"));
    // The limit covers the three calls together, so none of them may sit out a long bus timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    // rfind with position 0 looks only at the start, which makes it a prefix test. The rest of the
    // text comes from the bus library and is left open.
    EXPECT_EQ(get.error().rfind("keychain read failed: ", 0), 0u) << get.error();
    EXPECT_EQ(set.error().rfind("keychain write failed: ", 0), 0u) << set.error();
    EXPECT_EQ(remove.error().rfind("keychain delete failed: ", 0), 0u) << remove.error();
    // Being longer than the bare prefix proves that a cause follows it.
    EXPECT_GT(get.error().size(), std::string("keychain read failed: ").size());
    // The loop still answers.
    EXPECT_EQ(t->call("get_app_version").value(), "0.4.1");
}

}  // namespace
}  // namespace shell

/*
 * Checks the SQLite layer at three depths: SQL run on a raw in-memory connection, commands sent
 * through a test app by name, and the connection pool used directly. The command tests first
 * create a scratch configuration home and then the app, because the database file is placed below
 * that home. A database has to be loaded under its connection text before execute or select accept
 * that same text, and close makes the text unknown again. Values travel as JSON in both
 * directions, and failures come back as error texts that are compared word for word in most
 * places.
 */
#include "framework/services/sql.hpp"
#include "framework/test_app.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace framework {
namespace {

namespace fs = std::filesystem;

// A scratch folder standing in for the user's configuration home.
struct TempHome {
    fs::path root;
    TempHome() {
        // A writable array is needed because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/wexly-sql-XXXXXX";
        root = mkdtemp(pattern);
        // Only the path is announced; the "config" folder itself is not created here. A test that
        // opens a file directly in it, as the pool test does, has to create it first.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    // Declare the TempHome before the TestApp: locals are destroyed in reverse order, so the app
    // is gone before its folder is deleted.
    ~TempHome() { fs::remove_all(root); }
};

Config sql_config() {
    Config c;
    // The identifier becomes the folder name below the configuration home, which is why the load
    // test looks for config/to.wexly.test/wexly-local.db.
    c.package.identifier = "to.wexly.test";
    WindowConfig main;
    main.label = "main";
    main.visible = false;
    c.windows = {main};
    // The capability refers to the window by its label, so this text has to match main.label
    // above.
    c.capability.windows = {"main"};
    c.capability.allow = {{"sql", {"load", "execute", "select", "close"}}};
    return c;
}

AppBuilder sql_builder() {
    AppBuilder b;
    b.service(make_sql_service());
    return b;
}

// Gives the first value of the first row, so it suits queries with a single column. A failed query
// yields its error text, which then shows up in the failed comparison, and a query without rows
// yields JSON null.
json one(sqlite3* db, const char* sql) {
    SqlRunResult r;
    json rows = json::array();
    Status st = run_sql(db, sql, json::array(), r, &rows);
    if (!st.ok()) return st.error;
    return rows.empty() ? json() : rows[0].begin().value();
}

TEST(SqliteBuild, IsTheBundled3461WithTheFeaturesTheAppNeeds) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    EXPECT_EQ(one(db, "SELECT sqlite_version()"), "3.46.1");
    EXPECT_EQ(sqlite3_threadsafe(), 1);
    EXPECT_EQ(one(db, "PRAGMA foreign_keys"), 1);

    std::set<std::string> options;
    // sqlite3_compileoption_get returns null past the last option, which ends the loop. The names
    // come without the SQLITE_ prefix.
    for (int i = 0; const char* o = sqlite3_compileoption_get(i); ++i) options.insert(o);
    for (const char* want : {"THREADSAFE=1", "DEFAULT_FOREIGN_KEYS", "ENABLE_FTS3", "ENABLE_FTS3_PARENTHESIS",
                             "ENABLE_FTS4", "ENABLE_FTS5", "ENABLE_RTREE", "ENABLE_DBSTAT_VTAB", "ENABLE_STAT4"}) {
        // An option may be listed bare or with a value after "=". Including the "=" in the prefix
        // keeps ENABLE_FTS3 from being satisfied by ENABLE_FTS3_PARENTHESIS.
        bool found = std::any_of(options.begin(), options.end(),
                                 [&](const std::string& o) { return o == want || o.rfind(std::string(want) + "=", 0) == 0; });
        EXPECT_TRUE(found) << want;
    }
    // The features work, not only their flags.
    SqlRunResult r;
    // One text carries several statements, and nullptr is passed because no rows are wanted.
    ASSERT_EQ(run_sql(db,
                      "CREATE VIRTUAL TABLE f3 USING fts4(body);"
                      "INSERT INTO f3 VALUES ('alpha beta'), ('gamma');"
                      "CREATE VIRTUAL TABLE f5 USING fts5(body); INSERT INTO f5 VALUES ('alpha');"
                      "CREATE VIRTUAL TABLE box USING rtree(id, x0, x1);",
                      json::array(), r, nullptr)
                  .error,
              "");
    // Parentheses and NOT need the enhanced query syntax. 'alpha beta' matches the group but is
    // dropped for containing beta, so 'gamma' is the one row left.
    EXPECT_EQ(one(db, "SELECT count(*) FROM f3 WHERE f3 MATCH '(alpha OR gamma) NOT beta'"), 1);
    EXPECT_EQ(one(db, "SELECT count(*) FROM f5 WHERE f5 MATCH 'alpha'"), 1);
    // The count depends on how many pages the tables take, so just its type is checked.
    EXPECT_TRUE(one(db, "SELECT count(*) FROM dbstat").is_number());
    sqlite3_close(db);
}

TEST(SqlService, LoadsUnderTheConfigFolderExecutesAndSelects) {
    TempHome home;
    TestApp t(sql_builder(), sql_config());
    const std::string db = "sqlite:wexly-local.db";
    ASSERT_EQ(t.call("sql|load", {{"db", db}}).value(), db);
    fs::path file = home.root / "config" / "to.wexly.test" / "wexly-local.db";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(t.call("sql|load", {{"db", db}}).value(), db) << "a second load finds the open database";

    // No statement here sets the journal mode, and SQLite's usual default for a file is "delete",
    // so "wal" has to come from the load.
    EXPECT_EQ(t.call("sql|select", {{"db", db}, {"query", "PRAGMA journal_mode"}, {"values", json::array()}})
                  .value()[0]["journal_mode"], "wal");
    // The columns have no declared type, so SQLite applies no conversion and the values keep the
    // type they were bound with.
    ASSERT_TRUE(t.call("sql|execute", {{"db", db}, {"query", "CREATE TABLE t (id INTEGER PRIMARY KEY, i, r, s, b, n)"},
                                       {"values", json::array()}}).is_ok());
    // The five values cover integer, real, text, blob and null; an array of byte values is bound
    // as a blob.
    Result ins = t.call("sql|execute", {{"db", db}, {"query", "INSERT INTO t (i, r, s, b, n) VALUES (?, ?, ?, ?, ?)"},
                                        {"values", json::parse(R"([42, 1.5, "été", [0, 255], null])")}});
    ASSERT_TRUE(ins.is_ok()) << ins.error();
    // The result is the number of changed rows followed by the last inserted row id.
    EXPECT_EQ(ins.value(), json::parse("[1, 1]"));
    ins = t.call("sql|execute", {{"db", db}, {"query", "INSERT INTO t (i) VALUES ($1), ($2)"},
                                 {"values", json::parse("[1, 2]")}});
    // Two rows went in and got the ids 2 and 3, hence [2, 3].
    EXPECT_EQ(ins.value(), json::parse("[2, 3]"));
    // The rows with i = 1 and i = 2 match, the one with 42 does not, so two rows change. An UPDATE
    // leaves the last inserted id alone, so it is still 3.
    EXPECT_EQ(t.call("sql|execute", {{"db", db}, {"query", "UPDATE t SET n = 0 WHERE i < 10"}, {"values", json::array()}})
                  .value(), json::parse("[2, 3]"));

    Result rows = t.call("sql|select", {{"db", db}, {"query", "SELECT i, r, s, b, n FROM t WHERE id = ?"},
                                        {"values", json::parse("[1]")}});
    ASSERT_TRUE(rows.is_ok()) << rows.error();
    EXPECT_EQ(rows.value(), json::parse(R"([{"i": 42, "r": 1.5, "s": "été", "b": [0, 255], "n": null}])"));
    EXPECT_EQ(t.call("sql|select", {{"db", db}, {"query", "SELECT * FROM t WHERE id > 99"}, {"values", json::array()}})
                  .value(), json::array());

    // Closed, the text is unknown again; loaded again, the data is still there.
    EXPECT_EQ(t.call("sql|close", {{"db", db}}).value(), true);
    EXPECT_EQ(t.call("sql|select", {{"db", db}, {"query", "SELECT 1"}, {"values", json::array()}}).error(),
              "database not loaded: " + db);
    t.call("sql|load", {{"db", db}});
    EXPECT_EQ(t.call("sql|select", {{"db", db}, {"query", "SELECT count(*) AS c FROM t"}, {"values", json::array()}})
                  .value()[0]["c"], 3);
}

TEST(SqlService, RefusesUnknownTextsBadQueriesAndPathsOutsideTheFolder) {
    TempHome home;
    TestApp t(sql_builder(), sql_config());
    ASSERT_TRUE(t.call("sql|load", {{"db", "sqlite:wexly-local.db"}}).is_ok());
    // The lookup is by exact text: a change of case, a trailing space or a missing prefix names a
    // different, unloaded database.
    for (std::string db : {"sqlite:Wexly-local.db", "sqlite:wexly-local.DB", "sqlite:wexly-local.db ", "wexly-local.db"})
        EXPECT_EQ(t.call("sql|execute", {{"db", db}, {"query", "SELECT 1"}, {"values", json::array()}}).error(),
                  "database not loaded: " + db);
    // The last text hides its climb behind a folder: a/../../b.db comes down to ../b.db.
    for (std::string db : {"sqlite:../escape.db", "sqlite:/tmp/abs.db", "sqlite:", "file:x.db", "sqlite:a/../../b.db"}) {
        Result r = t.call("sql|load", {{"db", db}});
        EXPECT_EQ(r.error(), "invalid database connection text: " + db);
    }
    // The base folder is config/to.wexly.test, so "../escape.db" would have landed here.
    EXPECT_FALSE(fs::exists(home.root / "config" / "escape.db"));

    struct Case { const char* query; json values; const char* error; };
    // 18446744073709551615 is 2^64 - 1, above the signed 64-bit limit of 9223372036854775807. 256
    // does not fit in a byte, and [1, 2] brings two values for one placeholder.
    const Case cases[] = {
        {"not sql at all", json::array(), "near \"not\": syntax error"},
        {"SELECT * FROM missing", json::array(), "no such table: missing"},
        {"SELECT ?", json::parse("[18446744073709551615]"), "SQLite integer parameter exceeds i64"},
        {"SELECT ?", json::parse("[[1, 256]]"), "invalid SQLite blob parameter"},
        {"SELECT ?", json::parse("[1, 2]"), "column index out of range"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(t.call("sql|select", {{"db", "sqlite:wexly-local.db"}, {"query", k.query}, {"values", k.values}}).error(),
                  k.error) << k.query;
    EXPECT_NE(t.call("sql|execute", {{"db", "sqlite:wexly-local.db"}, {"query", 5}}).error().find("`query`"),
              std::string::npos);
}

TEST(SqlService, RefusesStatementsThatReachOtherFilesOrLoadCode) {
    TempHome home;
    TestApp t(sql_builder(), sql_config());
    const std::string db = "sqlite:wexly-local.db";
    ASSERT_TRUE(t.call("sql|load", {{"db", db}}).is_ok());
    ASSERT_TRUE(t.call("sql|execute", {{"db", db}, {"query", "CREATE TABLE t (x)"}, {"values", json::array()}}).is_ok());
    // Both targets lie in the writable scratch folder, so their absence at the end cannot be put
    // down to a failed write.
    const fs::path copy = home.root / "copy.db";
    const fs::path attached = home.root / "attached.db";
    const std::string statements[] = {
        "ATTACH DATABASE '" + attached.string() + "' AS other",
        "VACUUM INTO '" + copy.string() + "'",
        "DETACH DATABASE main",
        "SELECT load_extension('/tmp/evil.so')",
    };
    for (const auto& q : statements) {
        for (const char* cmd : {"sql|execute", "sql|select"})
            EXPECT_TRUE(t.call(cmd, {{"db", db}, {"query", q}, {"values", json::array()}}).is_err()) << cmd << " " << q;
    }
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(attached));
    // The refused statements must leave the loaded database usable for ordinary writes.
    EXPECT_TRUE(t.call("sql|execute", {{"db", db}, {"query", "INSERT INTO t VALUES (1)"}, {"values", json::array()}})
                    .is_ok());
}

TEST(SqlPool, HandsEachConnectionToOneCallerAndRollsBackWhatIsLeftOpen) {
    TempHome home;
    fs::create_directories(home.root / "config");
    SqlPool::Options options;
    options.max_connections = 2;
    // A short wait keeps the third acquire below from holding up the test run.
    options.acquire_timeout = std::chrono::milliseconds(200);
    auto pool = SqlPool::open(home.root / "config" / "p.db", options);
    ASSERT_TRUE(pool) << pool.error();
    {
        auto a = (*pool)->acquire(), b = (*pool)->acquire();
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->handle(), b->handle());
        auto third = (*pool)->acquire();
        EXPECT_FALSE(third) << "both connections are lent out";
        EXPECT_EQ(third.error(), "timed out waiting for a database connection");
        // The table is created before BEGIN and is therefore committed at once; the insert alone
        // belongs to the open transaction. The end of this block gives both connections back with
        // that transaction unfinished.
        ASSERT_EQ(a->exec("CREATE TABLE t (x); BEGIN; INSERT INTO t VALUES (1)").error, "");
    }
    auto c = (*pool)->acquire();
    ASSERT_TRUE(c);
    // A count of 0, not a "no such table" error, shows that the table stayed and just the insert
    // was undone.
    EXPECT_EQ(one(c->handle(), "SELECT count(*) FROM t"), 0) << "the abandoned transaction was rolled back";
}

}  // namespace
}  // namespace framework

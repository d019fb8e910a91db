/*
 * Runs SQL commands of the application against a SQLite file, over JSON messages and over the
 * binary wire format, and holds both roads to the same results. A test builds a LocalDb, prepares
 * tables with its exec, sends a statement list with tx and reads the outcome back with select; tx
 * and select hide which road is in use. The SqlBinaryCalls tests also hand bodies straight to
 * testing::binary_call, so that they can send callers and bytes the helpers never produce. Tests
 * share no rows, because each LocalDb opens its database in a new directory.
 */
#include "commands/sql_transaction.hpp"
#include "framework/binary_calls.hpp"
#include "sql_wire_support.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace shell {
namespace {

namespace fs = std::filesystem;
using testing::make_shell_app;

const std::string kDb = "sqlite:wexly-local.db";

// The shell with its local database open, in a scratch configuration home.
struct LocalDb {
    fs::path home;
    std::unique_ptr<framework::TestApp> t;
    LocalDb() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/wexly-tx-XXXXXX";
        home = mkdtemp(pattern);
        // The environment belongs to the whole process, so it is set before the app is made and
        // before a test starts threads.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        t = make_shell_app();
        // Loading answers the database text itself, the same text later calls must pass as `db`.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_EQ(t->call("sql|load", {{"db", kDb}}).value(), kDb);
    }
    ~LocalDb() {
        // The app goes first, so the directory is not removed beneath a running application.
        t.reset();
        fs::remove_all(home);
    }
    // Calls go as JSON messages, or as the page's binary calls when `binary` is set (a transaction's
    // texts beside its body when `call_text` is set too).
    bool binary = false;
    bool call_text = false;
    // Both roads end in a Result, so callers compare errors and success alike. The binary answer
    // to a committed transaction is an empty body, which becomes Result::ok().
    Result tx(const json& statements, const std::string& db = kDb) {
        if (binary) {
            auto answer = testing::binary_call(*t, "execute_sql_transaction",
                                               testing::wire_transaction(db, statements, call_text));
            if (!answer) return Result::err(answer.error());
            EXPECT_EQ(*answer, "");
            return Result::ok();
        }
        return t->call("execute_sql_transaction", {{"db", db}, {"statements", statements}});
    }
    // Rows come back in the JSON road's form on either road: an array with one object per row. A
    // failed binary select records a test failure and gives a null value, not an empty array.
    json select(const std::string& query) {
        if (binary) {
            auto answer = testing::binary_call(*t, "sql|select", testing::wire_select(kDb, query, json::array()));
            EXPECT_TRUE(answer.ok()) << answer.error();
            return answer ? testing::wire_rows(*answer) : json();
        }
        Result r = t->call("sql|select", {{"db", kDb}, {"query", query}, {"values", json::array()}});
        EXPECT_TRUE(r.is_ok()) << r.error();
        return r.value();
    }
    // Uses the JSON road even when `binary` is set, so table setup does not depend on the road
    // under test. A failing ASSERT leaves only this helper; the calling test goes on.
    void exec(const std::string& query) {
        Result r = t->call("sql|execute", {{"db", kDb}, {"query", query}, {"values", json::array()}});
        ASSERT_TRUE(r.is_ok()) << r.error();
    }
};

// `params` is the whole parameter list, not one value: [3] gives [{"sql": "INSERT INTO v VALUES
// (?)", "params": [3]}].
json insert_one(const json& params) { return json::array({{{"sql", "INSERT INTO v VALUES (?)"}, {"params", params}}}); }

// Both roads: the JSON call, and the binary call with each value sent as the page sends it.
TEST(SqlTransaction, BindsEachJsonValueByTheTable) {
    for (int road : {0, 1, 2}) {
        SCOPED_TRACE(road == 0 ? "json" : road == 1 ? "binary" : "binary, texts beside the body");
        LocalDb l;
        l.binary = road > 0;
        l.call_text = road == 2;
        l.exec("CREATE TABLE v (x)");
        // `param` is JSON text, so the parser picks the number type as it would for a real
        // message. One of `stored` and `error` is null, and a set `error` selects the refusal
        // checks.
        struct Case { const char* param; const char* stored; const char* error; };
        // The integer rows sit on the type borders. 9223372036854775808 is one more than a signed
        // 64-bit integer holds but still parses as unsigned, so it is refused;
        // 18446744073709551616 no longer fits unsigned either, parses as a double and is stored as
        // real. On the binary roads, integers beyond 9007199254740991 and whole floats such as 1.0
        // travel as their JSON text, and must still give the same result.
        const Case cases[] = {
            {"null", "null|NULL", nullptr},
            {"true", "integer|1", nullptr},
            {"false", "integer|0", nullptr},
            {"0", "integer|0", nullptr},
            {"9223372036854775807", "integer|9223372036854775807", nullptr},
            {"-9223372036854775808", "integer|-9223372036854775808", nullptr},
            {"9223372036854775808", nullptr, "SQLite integer parameter exceeds i64"},
            {"18446744073709551615", nullptr, "SQLite integer parameter exceeds i64"},
            {"18446744073709551616", "real|1.844674407370955161e+19", nullptr},
            {"-9223372036854775809", "real|-9.223372036854775808e+18", nullptr},
            {"1.5", "real|1.5", nullptr},
            {"1.0", "real|1.0", nullptr},
            {"2e3", "real|2000.0", nullptr},
            {"-0.0", "real|0.0", nullptr},
            {R"("text")", "text|'text'", nullptr},
            {R"("")", "text|''", nullptr},
            {R"("NaN")", "text|'NaN'", nullptr},
            {R"("é ✓ 𝄞 and a text longer than a few words")", "text|'é ✓ 𝄞 and a text longer than a few words'", nullptr},
            {R"("a\u0000𝄞\u0000")", "text|'a'", nullptr},  // quote() stops at the U+0000; the text reads back whole
            {"[0, 255]", "blob|X'00FF'", nullptr},
            {"[]", "blob|X''", nullptr},
            {"[256]", nullptr, "invalid SQLite blob parameter"},
            {"[-1]", nullptr, "invalid SQLite blob parameter"},
            {"[1.0]", nullptr, "invalid SQLite blob parameter"},
            {"[1e0]", nullptr, "invalid SQLite blob parameter"},
            {R"(["a"])", nullptr, "invalid SQLite blob parameter"},
            {"[[1]]", nullptr, "invalid SQLite blob parameter"},
            {"[null]", nullptr, "invalid SQLite blob parameter"},
            {"[true]", nullptr, "invalid SQLite blob parameter"},
            {R"({"b": 1, "a": 2})", R"(text|'{"a":2,"b":1}')", nullptr},
            {R"({"a": 1, "a": 2})", R"(text|'{"a":2}')", nullptr},
            {R"({"é": 1, "z": 2, "Z": 3, "": 4})", R"(text|'{"":4,"Z":3,"z":2,"é":1}')", nullptr},
            {R"({"z": {"y": [1, {"d": 0, "c": null}]}, "a": "x y"})", R"(text|'{"a":"x y","z":{"y":[1,{"c":null,"d":0}]}}')",
             nullptr},
            {"{}", "text|'{}'", nullptr},
        };
        for (const auto& k : cases) {
            // The value is wrapped in a list of its own, so [0, 255] arrives as one blob parameter
            // and not as two integers.
            Result r = l.tx(insert_one(json::array({json::parse(k.param)})));
            // typeof tells integer 1 from real 1.0, and quote makes blobs and NULL printable, so
            // one string compares both storage class and content. quote(NULL) is the text NULL,
            // which keeps the concatenation from becoming null.
            json rows = l.select("SELECT typeof(x) || '|' || quote(x) AS s FROM v");
            if (k.error) {
                EXPECT_EQ(r.error(), k.error) << k.param;
                EXPECT_EQ(rows, json::array()) << k.param;
            } else {
                ASSERT_TRUE(r.is_ok()) << k.param << ": " << r.error();
                // Success carries a null value on all three roads.
                EXPECT_EQ(r.value(), nullptr);
                ASSERT_EQ(rows.size(), 1u) << k.param;
                EXPECT_EQ(rows[0]["s"], k.stored) << k.param;
                // A text reads back as written, through this road's select and the JSON road's.
                if (json sent = json::parse(k.param); sent.is_string()) {
                    EXPECT_EQ(l.select("SELECT x FROM v"), json::array({{{"x", sent}}})) << k.param;
                    // Goes past l.select, so a text written over a binary road is also read over
                    // the JSON road.
                    EXPECT_EQ(l.t->call("sql|select", {{"db", kDb}, {"query", "SELECT x FROM v"}, {"values", json::array()}})
                                  .value(),
                              json::array({{{"x", sent}}}))
                        << k.param;
                }
            }
            // The row count of 1 and the SELECT without a WHERE both rely on the table being empty
            // before each case.
            l.exec("DELETE FROM v");
        }
    }
}

TEST(SqlTransaction, AFailureRollsBackEverythingAndAnswersTheFirstError) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        LocalDb l;
        l.binary = binary;
        l.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
        l.exec("CREATE TABLE child (parent INTEGER REFERENCES t(id))");
        l.exec("INSERT INTO t VALUES (1, 'kept')");
        // Valid on its own, so a missing row 2 shows that finished work was undone.
        const json first = {{"sql", "INSERT INTO t VALUES (2, 'gone')"}};
        struct Case { json second; const char* error; };
        // The second statements fail at different stages: while running against a constraint,
        // while being prepared, and while binding values. The foreign key row also needs
        // enforcement switched on for the connection, which SQLite leaves off unless told
        // otherwise.
        const Case cases[] = {
            {{{"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", {1, "dup"}}}, "UNIQUE constraint failed: t.id"},
            {{{"sql", "INSERT INTO t VALUES (3, NULL)"}}, "NOT NULL constraint failed: t.name"},
            {{{"sql", "INSERT INTO child VALUES (99)"}}, "FOREIGN KEY constraint failed"},
            {{{"sql", "definitely not sql"}}, "near \"definitely\": syntax error"},
            {{{"sql", "INSERT INTO missing VALUES (1)"}}, "no such table: missing"},
            {{{"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", json::parse("[3, \"a\", 1]")}}, "column index out of range"},
            {{{"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", json::parse("[9223372036854775808, \"a\"]")}},
             "SQLite integer parameter exceeds i64"},
            {{{"sql", "INSERT INTO t VALUES (3, ?)"}, {"params", json::parse("[[300]]")}}, "invalid SQLite blob parameter"},
        };
        for (const auto& k : cases) {
            // Also valid on its own; if execution went on after the error, row 4 would appear or a
            // later error would replace the expected one.
            json third = {{"sql", "INSERT INTO t VALUES (4, 'never')"}};
            Result r = l.tx(json::array({first, k.second, third}));
            EXPECT_EQ(r.error(), k.error) << k.second.dump();
            EXPECT_EQ(l.select("SELECT id FROM t"), json::parse(R"([{"id": 1}])")) << k.second.dump();
        }
        // Afterwards the connections work normally: the next transaction commits.
        ASSERT_TRUE(l.tx(json::array({first})).is_ok());
        // Row 1 and row 2. Had any rollback above left row 2 behind, this insert would hit the
        // primary key.
        EXPECT_EQ(l.select("SELECT count(*) AS n FROM t")[0]["n"], 2);
    }
}

TEST(SqlTransaction, ReadsStatementsAsTheFrontEndSendsThem) {
    LocalDb l;
    l.exec("CREATE TABLE t (x)");
    // No statements: an empty transaction commits.
    EXPECT_EQ(l.tx(json::array()).value(), nullptr);
    // Without params, with null params, with extra fields, several statements in one text.
    Result r = l.tx(json::parse(R"js([
        {"sql": "INSERT INTO t VALUES (1)"},
        {"sql": "INSERT INTO t VALUES (?)", "params": null},
        {"sql": "INSERT INTO t VALUES (?)", "params": [3], "note": "ignored", "values": [99]},
        {"sql": "INSERT INTO t VALUES (?); INSERT INTO t VALUES (?);", "params": [4, 5]},
        {"sql": "  -- nothing to run  "}
    ])js"));
    ASSERT_TRUE(r.is_ok()) << r.error();
    // The placeholder with null params stays unbound and stores NULL. `values` is ignored, so the
    // third row is 3 and not 99. [4, 5] is used up across the two statements in one text, and the
    // text holding only a comment adds nothing.
    EXPECT_EQ(l.select("SELECT group_concat(quote(x)) AS s FROM t")[0]["s"], "1,NULL,3,4,5");

    // Argument errors reject the whole call before anything runs.
    struct Case { json args; std::string part; };
    // The first two rows send the same arguments, because one message must contain both parts.
    // Where a list mixes good and bad entries the good one comes first, so running statements
    // while still reading them would insert a 6.
    const Case cases[] = {
        {{{"db", kDb}, {"statements", json::parse(R"js([{"sql": "INSERT INTO t VALUES (6)"}, {"params": []}])js")}},
         "`statements`"},
        {{{"db", kDb}, {"statements", json::parse(R"js([{"sql": "INSERT INTO t VALUES (6)"}, {"params": []}])js")}},
         "missing field `sql`"},
        {{{"db", kDb}, {"statements", json::parse(R"([{"sql": 5}])")}}, "expected a string"},
        {{{"db", kDb}, {"statements", json::parse(R"([{"sql": "SELECT 1", "params": {"a": 1}}])")}}, "expected a sequence"},
        {{{"db", kDb}, {"statements", json::parse(R"js(["INSERT INTO t VALUES (6)"])js")}}, "expected struct SqlStatement"},
        {{{"db", kDb}, {"statements", json::object()}}, "`statements`"},
        {{{"db", kDb}}, "missing required key statements"},
        {{{"statements", json::array()}}, "`db`"},
        {{{"db", 1}, {"statements", json::array()}}, "`db`"},
    };
    for (const auto& k : cases) {
        // Called directly, since tx supplies both `db` and `statements` and could not leave one
        // out.
        Result r = l.t->call("execute_sql_transaction", k.args);
        ASSERT_TRUE(r.is_err()) << k.args.dump();
        EXPECT_NE(r.error().find(k.part), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("execute_sql_transaction"), std::string::npos) << r.error();
    }
    // Still the five rows from the accepted call.
    EXPECT_EQ(l.select("SELECT count(*) AS n FROM t")[0]["n"], 5);
}

TEST(SqlTransaction, FindsOnlyTheDatabaseOpenedUnderTheExactText) {
    for (bool binary : {false, true}) {
        LocalDb l;
        l.binary = binary;
        // A change of case, a trailing space or a missing prefix is enough to miss: the text is
        // matched without being normalised. The statement list is empty, so the error comes from
        // the lookup and not from running SQL.
        for (std::string db : {"sqlite:Wexly-local.db", "sqlite:wexly-local.db ", "wexly-local.db", "sqlite:other.db", ""})
            EXPECT_EQ(l.tx(json::array(), db).error(), "database not loaded: " + db);
        // After closing, the exact text is unknown as well.
        EXPECT_TRUE(l.t->call("sql|close", {{"db", kDb}}).is_ok());
        EXPECT_EQ(l.tx(json::array()).error(), "database not loaded: " + kDb);
    }
}

TEST(SqlTransaction, ParallelTransactionsOnOneDatabaseAllLand) {
    LocalDb l;
    l.exec("CREATE TABLE t (writer INTEGER, n INTEGER)");
    // 8 writers with 25 transactions of 20 rows make 4000 rows.
    constexpr int kWriters = 8, kEach = 25, kRows = 20;
    std::vector<std::thread> writers;
    // Atomic because all the writers count into it.
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                json statements = json::array();
                for (int k = 0; k < kRows; ++k)
                    statements.push_back({{"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", {w, i * kRows + k}}});
                Result r = l.tx(statements);
                if (r.is_err()) {
                    ++failures;
                    ADD_FAILURE() << r.error();
                }
            }
        });
    // The threads hold references to `l` and `failures`, so they must end before the totals are
    // read and before either goes out of scope.
    for (auto& th : writers) th.join();
    EXPECT_EQ(failures, 0);
    // n below 4000 means lost rows, and d below n means doubled ones. The ':' keeps pairs such as
    // (1, 11) and (11, 1) apart.
    EXPECT_EQ(l.select("SELECT count(*) AS n, count(DISTINCT writer || ':' || n) AS d FROM t")[0],
              json::parse(R"({"n": 4000, "d": 4000})"));
}

TEST(SqlBinaryCalls, RefuseWhatAJsonMessageWouldBeRefused) {
    LocalDb l;
    l.exec("CREATE TABLE t (x)");
    // A well-formed body, so a refusal must come from the caller or the command name.
    const std::string body = testing::wire_transaction(kDb, json::parse(R"js([{"sql": "INSERT INTO t VALUES (1)"}])js"));
    // An empty `error` means only that the call must fail; its text is not compared.
    struct Case { const char* what; bool key_ok; std::string label, page, command, error; };
    const Case cases[] = {
        {"no page key", false, "main", "desktop://localhost/", "execute_sql_transaction", "forbidden origin"},
        {"another page", true, "main", "https://example.com/", "execute_sql_transaction", "forbidden origin"},
        {"no such window", true, "other", "desktop://localhost/", "execute_sql_transaction", "forbidden origin"},
        {"no such command", true, "main", "desktop://localhost/", "get_app_version", "Command get_app_version not found"},
        {"no such service command", true, "main", "desktop://localhost/", "sql|nothing", ""},
    };
    for (const auto& k : cases) {
        auto answer = testing::binary_call(*l.t, k.command, body, k.key_ok, k.label, k.page);
        ASSERT_FALSE(answer.ok()) << k.what;
        if (!k.error.empty()) EXPECT_EQ(answer.error(), k.error) << k.what;
    }
    EXPECT_EQ(l.select("SELECT count(*) AS n FROM t")[0]["n"], 0);
}

TEST(SqlBinaryCalls, RefuseMalformedBodiesWithoutRunningAnything) {
    LocalDb l;
    l.exec("CREATE TABLE t (x)");
    // The last byte of this body is the text value "a", which the shortened and altered bodies
    // below rely on.
    const std::string good = testing::wire_transaction(kDb, json::parse(R"js([{"sql": "INSERT INTO t VALUES (?)", "params": ["a"]}])js"));
    testing::WireWriter bad_index;  // a statement naming a text that is not there
    // No statement texts, then one statement with index 0 and no values: even the first index is
    // out of range.
    bad_index.text(kDb);
    bad_index.u32(0);
    bad_index.u32(1);
    bad_index.u32(0);
    bad_index.u32(0);
    // One text value of `units` UTF-16 units, taken from the texts beside the body.
    auto from_call_text = [](std::uint32_t units, std::string_view text) {
        // The order is fixed: database, statement texts, statements with their values, then the
        // block of texts. A value of kind 6 carries only its length; its characters are taken from
        // that last block.
        testing::WireWriter w;
        w.text(kDb);
        w.u32(1);
        w.text("INSERT INTO t VALUES (?)");
        w.u32(1);
        w.u32(0);
        w.u32(1);
        w.u8(6);
        w.u32(units);
        w.text(text);
        return w.out;
    };
    testing::WireWriter select_with_call_text;  // only a transaction has texts beside its body
    select_with_call_text.text(kDb);
    select_with_call_text.text("SELECT ?");
    select_with_call_text.u32(1);
    select_with_call_text.u8(6);
    // A text of zero units needs no characters, so the kind itself is what gets refused here.
    select_with_call_text.u32(0);
    // Each entry breaks one rule of the layout. Four 0xff bytes read as a length of 4294967295,
    // and the last entry promises a text block of one byte but ends before it.
    const std::string bodies[] = {
        "",
        good.substr(0, good.size() - 1),
        good + "x",
        bad_index.out,
        std::string("\xff\xff\xff\xff", 4) + good,  // a length beyond the body
        from_call_text(2, "a"),                       // more than the texts hold
        from_call_text(1, "ab"),                      // texts left over
        from_call_text(1, "\xf0\x9d\x84\x9e"),          // a text ending inside a character (two units)
        from_call_text(1, "\xff"),                     // not UTF-8
        from_call_text(1, "a").substr(0, from_call_text(1, "a").size() - 1),
    };
    for (const auto& body : bodies) {
        auto answer = testing::binary_call(*l.t, "execute_sql_transaction", body);
        ASSERT_FALSE(answer.ok());
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(answer.error().rfind("invalid message: ", 0), 0u) << answer.error();
    }
    EXPECT_EQ(testing::binary_call(*l.t, "sql|select", select_with_call_text.out).error().rfind("invalid message: ", 0), 0u);
    // Text values and statement texts must be UTF-8, as the JSON road's parser requires.
    std::string invalid = good;
    // 0xff never occurs in UTF-8. All lengths stay right, so only the encoding is wrong.
    invalid[invalid.size() - 1] = '\xff';
    EXPECT_EQ(testing::binary_call(*l.t, "execute_sql_transaction", invalid).error().rfind("invalid message: ", 0), 0u);
    EXPECT_EQ(l.select("SELECT count(*) AS n FROM t")[0]["n"], 0);
    // The unaltered body succeeds, which shows that the refusals came from the changes made to it.
    ASSERT_TRUE(testing::binary_call(*l.t, "execute_sql_transaction", good).ok());
    EXPECT_EQ(l.select("SELECT x FROM t"), json::parse(R"([{"x": "a"}])"));
}

TEST(SqlBinaryCalls, SelectAnswersTheRowsOfTheJsonSelect) {
    LocalDb l;
    l.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n)");
    // 1e999 overflows to infinity, and the empty text and empty blob must stay distinct from NULL.
    l.exec("INSERT INTO t VALUES (9223372036854775807, 1.5, 'é ✓', x'00ff', NULL), (-1, 1e999, '', x'', 2)");
    l.exec("INSERT INTO t VALUES (0, -0.0, CAST(x'61ff62' AS TEXT), NULL, 'x')");
    // U+1D11E counts as two UTF-16 units but four UTF-8 bytes, which checks how text cells are cut
    // apart. char(65279) is a byte order mark that has to survive as data.
    l.exec("INSERT INTO t VALUES (3, 0.25, '𝄞 beyond the BMP', NULL, char(65279) || 'after a BOM')");
    l.exec("INSERT INTO t VALUES (4, 0.5, CAST(x'00ff6100' AS TEXT), NULL, NULL)");  // not UTF-8, with U+0000
    const char* queries[] = {
        "SELECT * FROM t",
        "SELECT i AS z, s AS a, r AS z FROM t",  // repeated and unordered names
        "SELECT 1 AS one; SELECT s FROM t WHERE i = ?; SELECT 2 AS two WHERE 0",
        "SELECT * FROM t WHERE 0",
        "SELECT ? AS a, ? AS b, ? AS c",
    };
    // Paired with `queries` by position. In the third query, -1 belongs to the only placeholder,
    // in the middle statement.
    const json values[] = {json::array(), json::array(), json::array({-1}), json::array(),
                           json::parse(R"([1.25, {"k": [1]}, [1, 2]])")};
    for (std::size_t q = 0; q < std::size(queries); ++q) {
        Result plain = l.t->call("sql|select", {{"db", kDb}, {"query", queries[q]}, {"values", values[q]}});
        ASSERT_TRUE(plain.is_ok()) << plain.error();
        auto answer = testing::binary_call(*l.t, "sql|select", testing::wire_select(kDb, queries[q], values[q]));
        ASSERT_TRUE(answer.ok()) << answer.error();
        // Compared as text because json equality treats 1 and 1.0 as the same. dump writes
        // infinity as null, so the two cannot be told apart here.
        EXPECT_EQ(testing::wire_rows(*answer).dump(), plain.value().dump()) << queries[q];
    }
    // The length 6 is explicit because the text starts with U+0000: one byte, three for the
    // replacement character, "a" and a final zero. The literal is split so that the "a" is not
    // read as part of the hex escape.
    EXPECT_EQ(l.select("SELECT s FROM t WHERE i = 4")[0]["s"], std::string("\0\xef\xbf\xbd" "a\0", 6))
        << "only the faulty byte is replaced";
    // An SQL error in a well-formed body comes back as SQLite's own message, without the "invalid
    // message: " prefix.
    auto failed = testing::binary_call(*l.t, "sql|select", testing::wire_select(kDb, "SELECT nope FROM t", json::array()));
    EXPECT_EQ(failed.error(), "no such column: nope");
}

}  // namespace
}  // namespace shell

// The in-process side of the local-database benchmark: the same schema, transactions and select the
// front end's adapters send, run inside one process on the kind of connection the SQL service opens.
// Two roads, each on a database of its own: the shell's own code without the page bridge (the
// transaction command's runner, the select command's row reader) and a plain SQLite loop (prepare
// once, bind, step, reset). Reads the workload from a JSON file and prints the times as JSON:
//
//   bench_localdb_baseline <workload.json>
//
// workload: {"schema": [sql…], "rounds": [[{"sql", "params"}…]…], "select": {"sql", "params"}, "selectRuns": n}
// answer:   {"transaction": {"command": [ms…], "plain": [ms…]},
//            "select": {"command": [ms…], "plain": [ms…], "rows": n}}

#include "commands/sql_transaction.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using framework::json;
using Clock = std::chrono::steady_clock;

double time_ms(const std::function<void()>& fn) {
    auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_localdb_baseline: %s\n", what.c_str());
    std::exit(1);
}

void bind_all(sqlite3_stmt* stmt, const json& params) {
    if (!params.is_array()) return;
    for (std::size_t k = 0; k < params.size(); ++k)
        if (auto st = framework::bind_sql_value(stmt, static_cast<int>(k + 1), params[k]); !st.ok()) fail(st.error);
}

// One transaction of statements, each text prepared once.
void plain_transaction(sqlite3* db, const json& statements) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    std::map<std::string, sqlite3_stmt*> prepared;
    for (const auto& s : statements) {
        const auto& sql = s.at("sql").get_ref<const std::string&>();
        sqlite3_stmt*& stmt = prepared[sql];
        if (!stmt && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
        bind_all(stmt, s.value("params", json::array()));
        if (sqlite3_step(stmt) != SQLITE_DONE) fail(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    for (auto& [_, stmt] : prepared) sqlite3_finalize(stmt);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
}

// Every row and column read out, without building anything from them; answers the row count.
std::size_t plain_select(sqlite3* db, const std::string& sql, const json& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    bind_all(stmt, params);
    std::size_t rows = 0, bytes = 0;
    int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_TEXT) {
                sqlite3_column_text(stmt, i);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
            } else {
                bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, i) & 1);
            }
        }
    }
    if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    static volatile std::size_t sink;
    sink = bytes;  // keeps the reads from being dropped
    return rows;
}

std::shared_ptr<framework::SqlPool> open_pool(const fs::path& file, const json& schema) {
    auto pool = framework::SqlPool::open(file);
    if (!pool) fail(pool.error());
    auto conn = (*pool)->acquire();
    if (!conn) fail(conn.error());
    for (const auto& sql : schema)
        if (auto st = conn->exec(sql.get_ref<const std::string&>().c_str()); !st.ok()) fail(st.error);
    return *pool;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: bench_localdb_baseline <workload.json>");
    std::ifstream in(argv[1]);
    if (!in) fail(std::string("cannot read ") + argv[1]);
    const json workload = json::parse(in);

    char pattern[] = "/tmp/wexly-bench-localdb-XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    const fs::path dir = pattern;
    auto command_pool = open_pool(dir / "command.db", workload.at("schema"));
    auto plain_pool = open_pool(dir / "plain.db", workload.at("schema"));

    json answer = {{"transaction", {{"command", json::array()}, {"plain", json::array()}}},
                   {"select", {{"command", json::array()}, {"plain", json::array()}}}};
    for (const auto& round : workload.at("rounds")) {
        const json args = {{"db", "sqlite:bench.db"}, {"statements", round}};
        answer["transaction"]["command"].push_back(time_ms([&] {
            auto statements = shell::read_sql_statements(args, "execute_sql_transaction");
            if (!statements) fail(statements.error());
            auto r = shell::run_sql_transaction(*command_pool, *statements);
            if (r.is_err()) fail(r.error());
        }));
        auto conn = plain_pool->acquire();
        if (!conn) fail(conn.error());
        answer["transaction"]["plain"].push_back(time_ms([&] { plain_transaction(conn->handle(), round); }));
    }

    const auto& select = workload.at("select");
    const auto& sql = select.at("sql").get_ref<const std::string&>();
    const json params = select.value("params", json::array());
    std::size_t command_rows = 0, plain_rows = 0;
    for (int run = 0; run < workload.value("selectRuns", 7); ++run) {
        auto conn = command_pool->acquire();
        if (!conn) fail(conn.error());
        answer["select"]["command"].push_back(time_ms([&] {
            json rows = json::array();
            framework::SqlRunResult result;
            if (auto st = framework::run_sql(conn->handle(), sql, params, result, &rows); !st.ok()) fail(st.error);
            command_rows = rows.size();
        }));
        auto plain = plain_pool->acquire();
        if (!plain) fail(plain.error());
        answer["select"]["plain"].push_back(time_ms([&] { plain_rows = plain_select(plain->handle(), sql, params); }));
    }
    if (command_rows != plain_rows) fail("the two roads selected different row counts");
    answer["select"]["rows"] = command_rows;

    command_pool.reset();
    plain_pool.reset();
    fs::remove_all(dir);
    std::printf("%s\n", answer.dump().c_str());
    return 0;
}

// Local-database writes through the transaction command, against the same statements run by a plain
// SQLite loop (prepare once, bind, step, reset) on the same kind of connection. Prints the ratios;
// the command should stay within 1.25 times the plain loop.

#include "commands/sql_transaction.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using framework::json;
using Clock = std::chrono::steady_clock;

// One table and one statement run `rows` times in a transaction. `params(i)` returns row i's
// values as a JSON array in the order of the statement's `?` marks; `setup` runs once, outside the
// timing.
struct Workload {
    const char* name;
    std::string setup;
    std::string sql;
    std::function<json(int)> params;
    int rows;
};

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; seven
// times give index 3, the true middle, while an even count would give the upper of the two middle
// ones.
double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double time_ms(const std::function<void()>& fn) {
    auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `rows` is an array of parameter arrays. Only null, integers and strings are bound: anything else
// reaches `get_ref`, which throws, so a workload with a fraction or a boolean needs a branch here.
void plain_loop(sqlite3* db, const std::string& sql, const json& rows) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (const auto& params : rows) {
        for (std::size_t k = 0; k < params.size(); ++k) {
            const json& v = params[k];
            // SQLite counts parameters from 1, the JSON array from 0.
            int i = static_cast<int>(k + 1);
            if (v.is_null()) sqlite3_bind_null(stmt, i);
            else if (v.is_number_integer()) sqlite3_bind_int64(stmt, i, v.get<std::int64_t>());
            else {
                const auto& s = v.get_ref<const std::string&>();
                sqlite3_bind_text(stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) std::fprintf(stderr, "plain loop: %s\n", sqlite3_errmsg(db));
        // A stepped statement must be reset before it takes new values. Old bindings survive the
        // reset, but each row has the same number of values and overwrites them all.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/wexly-bench-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    auto opened = framework::SqlPool::open(dir / "bench.db");
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    // Moved, not copied, so `opened` keeps no hold on the pool and the reset at the end gives up
    // main's own.
    auto pool = std::move(*opened);
    const std::string note_columns =
        "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, folder_id TEXT, title TEXT NOT NULL, content TEXT NOT NULL, "
        "is_pinned INTEGER NOT NULL DEFAULT 0, is_trashed INTEGER NOT NULL DEFAULT 0, tags TEXT, version_hash TEXT, "
        "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER";
    // Both roads write to the same tables in every round. The inserts name no id, so the outbox
    // grows by 10000 rows a run; the upserts repeat ids n0 to n499, so only the first run inserts
    // and later ones update.
    const Workload workloads[] = {
        {"10000 inserts", "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY, row_id TEXT, payload TEXT, created_at INTEGER)",
         "INSERT INTO outbox (row_id, payload, created_at) VALUES (?, ?, ?)",
         [](int i) { return json::array({"note-" + std::to_string(i), R"({"title":"t","n":)" + std::to_string(i) + "}",
                                         1700000000000LL + i}); },
         10000},
        {"500-row upsert batch", "CREATE TABLE IF NOT EXISTS notes (" + note_columns + ")",
         "INSERT INTO notes (id, user_id, folder_id, title, content, is_pinned, is_trashed, tags, version_hash, "
         "created_at, updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
         "title = excluded.title, content = excluded.content, is_pinned = excluded.is_pinned, "
         "is_trashed = excluded.is_trashed, tags = excluded.tags, version_hash = excluded.version_hash, "
         "updated_at = excluded.updated_at, deleted_at = excluded.deleted_at",
         [](int i) {
             return json::array({"n" + std::to_string(i), "user-1", nullptr, "Note " + std::to_string(i),
                                 std::string(600, 'x'), 0, 0, R"(["a","b"])", "h" + std::to_string(i),
                                 1700000000000LL, 1700000000000LL + i, nullptr});
         },
         500},
    };
    constexpr int kRounds = 7;
    for (const auto& w : workloads) {
        {
            // The block ends this connection's life before the timed runs start.
            auto conn = pool->acquire();
            if (conn) conn->exec(w.setup.c_str());
        }
        // The same values in two shapes, built before the clock starts: bare arrays for the plain
        // loop, and statements that each repeat the SQL text for the command.
        json rows = json::array();
        json args = {{"db", "sqlite:bench.db"}, {"statements", json::array()}};
        for (int i = 0; i < w.rows; ++i) {
            rows.push_back(w.params(i));
            args["statements"].push_back({{"sql", w.sql}, {"params", rows.back()}});
        }
        std::vector<double> command, plain;
        for (int round = 0; round < kRounds; ++round) {
            // Reading the statements out of the JSON is timed too, as part of the command's cost.
            command.push_back(time_ms([&] {
                auto statements = shell::read_sql_statements(args, "execute_sql_transaction");
                auto r = shell::run_sql_transaction(*pool, *statements);
                if (r.is_err()) std::fprintf(stderr, "command: %s\n", r.error().c_str());
            }));
            // Acquired outside the timing and gone by the end of the round, so the next command
            // run does not overlap it.
            auto conn = pool->acquire();
            plain.push_back(time_ms([&] { plain_loop(conn->handle(), w.sql, rows); }));
        }
        // 12 ms against 10 ms prints 1.200, within the target.
        double c = median_ms(command), p = median_ms(plain);
        std::printf("sql transaction, %s: command %.2f ms, plain loop %.2f ms, ratio %.3f (target <= 1.25)\n", w.name,
                    c, p, c / p);
    }
    // The pool goes first, so that its database is let go before the folder is deleted.
    pool.reset();
    fs::remove_all(dir);
    return 0;
}

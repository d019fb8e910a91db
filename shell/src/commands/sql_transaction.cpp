#include "commands/sql_transaction.hpp"

#include "framework/args.hpp"

#include <sqlite3.h>

#include <unordered_map>

namespace shell {
namespace {

constexpr const char* kCommand = "execute_sql_transaction";

// Statements prepared during one call, reused when a text repeats (a pull inserts many rows with one
// statement text); all of them are finalized before the connection goes back to the pool.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [_, stmt] : prepared_) sqlite3_finalize(stmt);
    }
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;  // null for a text without a statement, or of several
        bool single = true;            // the text holds this one statement and nothing else
    };
    // The prepared first statement of `sql`, or SQLite's text when it does not prepare.
    framework::Expected<Prepared> get(std::string_view sql) {
        if (auto it = prepared_.find(sql); it != prepared_.end()) return Prepared{it->second, true};
        Prepared out;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &out.stmt,
                               &tail) != SQLITE_OK)
            return framework::fail(sqlite3_errmsg(db_));
        for (const char* p = tail; p < sql.data() + sql.size(); ++p)
            if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) out.single = false;
        if (!out.single) {
            sqlite3_finalize(out.stmt);
            out.stmt = nullptr;
            return out;
        }
        if (out.stmt) prepared_.emplace(sql, out.stmt);
        return out;
    }

private:
    sqlite3* db_;
    std::unordered_map<std::string_view, sqlite3_stmt*> prepared_;
};

framework::Status run_statement(sqlite3* db, StatementCache& cache, const SqlStatement& s) {
    using framework::Status;
    const framework::SqlValues& params = s.params;
    auto prepared = cache.get(s.sql);
    if (!prepared) return Status::failure(prepared.error());
    sqlite3_stmt* stmt = prepared->stmt;
    if (!prepared->single) {
        // A text of several statements: run them all, the values bound across them in order.
        framework::SqlRunResult ignored;
        return framework::run_sql(db, s.sql, params, ignored, nullptr);
    }
    if (!stmt) {
        if (params.size() != 0) return Status::failure(sqlite3_errstr(SQLITE_RANGE));
        return Status::success();  // only blanks or a comment
    }
    Status outcome;
    for (std::size_t k = 0; k < params.size() && outcome.ok(); ++k)
        outcome = params.bind(stmt, static_cast<int>(k + 1), k);
    if (outcome.ok()) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) outcome = Status::failure(sqlite3_errmsg(db));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return outcome;
}

}  // namespace

framework::Expected<std::vector<SqlStatement>> read_sql_statements(const json& args, const std::string& command) {
    auto problem = [&](const std::string& text) {
        return framework::fail(framework::argument_error(command, "statements", text));
    };
    if (!args.is_object() || !args.contains("statements"))
        return problem("command " + command + " missing required key statements");
    const json& list = args.at("statements");
    if (!list.is_array())
        return problem("invalid type: " + std::string(list.type_name()) + ", expected a sequence");
    std::vector<SqlStatement> out;
    out.reserve(list.size());
    for (const json& item : list) {
        if (!item.is_object())
            return problem("invalid type: " + std::string(item.type_name()) + ", expected struct SqlStatement");
        auto sql = item.find("sql");
        if (sql == item.end()) return problem("missing field `sql`");
        if (!sql->is_string())
            return problem("invalid type: " + std::string(sql->type_name()) + ", expected a string");
        static const json no_params = json::array();
        const json* values = &no_params;
        if (auto params = item.find("params"); params != item.end() && !params->is_null()) {
            if (!params->is_array())
                return problem("invalid type: " + std::string(params->type_name()) + ", expected a sequence");
            values = &*params;
        }
        out.push_back(SqlStatement{sql->get_ref<const std::string&>(), framework::SqlValues(*values)});
    }
    return out;
}

Result run_sql_transaction(framework::SqlPool& pool, const std::vector<SqlStatement>& statements) {
    auto conn = pool.acquire();
    if (!conn) return Result::err(conn.error());
    if (auto st = conn->exec("BEGIN"); !st.ok()) return Result::err(st.error);
    framework::Status outcome;
    {
        StatementCache cache(conn->handle());
        for (const auto& s : statements)
            if (!(outcome = run_statement(conn->handle(), cache, s)).ok()) break;
    }
    if (outcome.ok()) outcome = conn->exec("COMMIT");
    if (outcome.ok()) return Result::ok();
    // Nothing of this call may stay; a rollback that fails (SQLite already rolled back) changes nothing.
    (void)conn->exec("ROLLBACK");
    return Result::err(outcome.error);
}

Result execute_sql_transaction(App& app, const json& args) {
    auto db = framework::arg_string(args, "db", kCommand);
    if (!db) return Result::err(db.error());
    auto statements = read_sql_statements(args, kCommand);
    if (!statements) return Result::err(statements.error());
    auto* sql = app.service<framework::SqlService>();
    auto pool = sql ? sql->find(*db) : nullptr;
    if (!pool) return Result::err("database not loaded: " + *db);
    return run_sql_transaction(*pool, *statements);
}

}  // namespace shell

/*
 * Registers two database calls that take and return raw bytes instead of JSON. Both decode the
 * body, look up a pool that is already loaded and run the SQL, and the first step that fails ends
 * the call with its error text. The transaction shares its execution code with the JSON command;
 * the select encodes its rows as they are read.
 */
#include "commands/sql_binary.hpp"

#include "commands/sql_transaction.hpp"
#include "framework/services/sql_wire.hpp"

namespace shell {
namespace {

framework::Expected<std::shared_ptr<framework::SqlPool>> loaded(App& app, std::string_view db) {
    auto* sql = app.service<framework::SqlService>();
    auto pool = sql ? sql->find(std::string(db)) : nullptr;
    // A missing SQL service and an unknown database name give the same error. A successful result
    // is never null, so callers dereference it unchecked.
    if (!pool) return framework::fail("database not loaded: " + std::string(db));
    return pool;
}

framework::BinaryAnswer transaction(App& app, std::string_view body) {
    auto tx = framework::decode_sql_transaction(body);
    if (!tx) return framework::fail(tx.error());
    auto pool = loaded(app, tx->db);
    if (!pool) return framework::fail(pool.error());
    // The spans below point into the decoded parameters, so tx has to outlive the run.
    std::vector<SqlStatement> statements;
    statements.reserve(tx->statements.size());
    for (const auto& s : tx->statements)
        statements.push_back(SqlStatement{s.sql, framework::SqlValues(std::span<const framework::SqlParam>(s.params))});
    Result r = run_sql_transaction(**pool, statements);
    if (r.is_err()) return framework::fail(r.error());
    // Success carries no data, so the answer is empty.
    return std::string();
}

framework::BinaryAnswer select(App& app, std::string_view body) {
    auto call = framework::decode_sql_select(body);
    if (!call) return framework::fail(call.error());
    auto pool = loaded(app, call->db);
    if (!pool) return framework::fail(pool.error());
    // Taken only once the body is decoded and the pool found, so a bad request doesn't occupy a
    // connection.
    auto conn = (*pool)->acquire();
    if (!conn) return framework::fail(conn.error());
    framework::SqlRunResult run;
    framework::SqlWireRows rows;
    framework::Status st = framework::run_sql(
        conn->handle(), call->query, framework::SqlValues(std::span<const framework::SqlParam>(call->params)), run,
        &rows);
    if (!st.ok()) return framework::fail(st.error);
    return rows.take();
}

}  // namespace

void add_sql_binary_calls(framework::BinaryCalls& calls) {
    calls.add("execute_sql_transaction", transaction);
    calls.add("sql|select", select);
}

}  // namespace shell

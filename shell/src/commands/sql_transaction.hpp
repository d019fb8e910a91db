#pragma once
// Several statements on the local database that succeed or fail together.

#include "framework/services/sql.hpp"
#include "framework/services/sql_wire.hpp"
#include "lib/dispatcher.hpp"

#include <string_view>
#include <vector>

namespace shell {

// One statement of a transaction; both point into the call's arguments (JSON or binary).
struct SqlStatement {
    std::string_view sql;
    framework::SqlValues params;
};

// Reads `statements` of `args`: every element needs a text `sql`; `params`, when present and not null,
// must be an array; other fields are ignored. Else the argument error.
framework::Expected<std::vector<SqlStatement>> read_sql_statements(const json& args, const std::string& command);

// Runs the statements in order inside one transaction on a connection of `pool`: null once committed,
// else the first failure's text with everything rolled back.
Result run_sql_transaction(framework::SqlPool& pool, const std::vector<SqlStatement>& statements);

// {db, statements}: the database the SQL service has open under exactly `db`.
Result execute_sql_transaction(App& app, const json& args);

}  // namespace shell

// libFuzzer target for the SQL parameter binding: any JSON text as a list of parameters, bound to one
// statement and read back. Build with -DWEXLY_FUZZ=ON and clang; run build/<preset>/framework/sql_binding_fuzz.

#include "framework/services/sql.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        return d;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using framework::json;
    json values = json::parse(data, data + size, nullptr, false);
    if (values.is_discarded()) return 0;
    if (!values.is_array()) values = json::array({values});
    std::string sql = "SELECT 0";
    for (std::size_t i = 0; i < values.size() && i < 32; ++i) sql += ", ?";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(database(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    for (std::size_t i = 0; i < values.size() && i < 32; ++i) {
        const json& v = values[i];
        auto st = framework::bind_sql_value(stmt, static_cast<int>(i + 1), v);
        if (!st.ok()) {
            // Only the table's two refusals can happen for values within range of the statement.
            if (st.error != "SQLite integer parameter exceeds i64" && st.error != "invalid SQLite blob parameter")
                std::abort();
            continue;
        }
        if (sqlite3_step(stmt) != SQLITE_ROW) std::abort();
        int col = static_cast<int>(i + 1);
        int type = sqlite3_column_type(stmt, col);
        if (v.is_number_integer() && (type != SQLITE_INTEGER || sqlite3_column_int64(stmt, col) != v.get<std::int64_t>()))
            std::abort();
        if (v.is_object() && (type != SQLITE_TEXT ||
                              json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col))) != v))
            std::abort();
        if (v.is_array() && type != SQLITE_BLOB && !v.empty()) std::abort();
        if (v.is_array() && static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)) != v.size()) std::abort();
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return 0;
}

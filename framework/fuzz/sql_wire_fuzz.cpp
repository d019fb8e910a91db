// libFuzzer target for the binary SQL calls' bodies: any bytes as a transaction and as a select;
// what decodes is bound to a statement of as many parameters. Build with -DWEXLY_FUZZ=ON and clang;
// run build/<preset>/framework/sql_wire_fuzz.

#include "framework/services/sql_wire.hpp"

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

void bind_all(const std::vector<framework::SqlParam>& params) {
    std::string sql = "SELECT 0";
    for (std::size_t i = 0; i < params.size() && i < 32; ++i) sql += ", ?";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(database(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    for (std::size_t i = 0; i < params.size() && i < 32; ++i) {
        auto st = framework::bind_sql_param(stmt, static_cast<int>(i + 1), params[i]);
        // Only a JSON value can be refused (as the JSON road refuses it).
        if (!st.ok() && params[i].kind != framework::SqlParam::Kind::Json) std::abort();
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto tx = framework::decode_sql_transaction(body)) {
        for (const auto& s : tx->statements) bind_all(s.params);
    } else if (tx.error().rfind("invalid message: ", 0) != 0) {
        std::abort();
    }
    if (auto select = framework::decode_sql_select(body)) bind_all(select->params);
    return 0;
}

// Running a page's statement text with positional values, and reading result rows.

#include "framework/services/sql.hpp"

#include <glib.h>
#include <sqlite3.h>

namespace framework {
namespace {

json column_value(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        int len = sqlite3_column_bytes(stmt, i);
        if (g_utf8_validate(text, len, nullptr)) return std::string(text, static_cast<std::size_t>(len));
        // Text written by another program may not be UTF-8; the page can only take UTF-8.
        gchar* valid = g_utf8_make_valid(text, len);
        std::string out(valid);
        g_free(valid);
        return out;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
        int len = sqlite3_column_bytes(stmt, i);
        json out = json::array();
        for (int k = 0; k < len; ++k) out.push_back(static_cast<unsigned>(bytes[k]));
        return out;
    }
    default:
        return nullptr;
    }
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

std::optional<std::string> run_sql(sqlite3* db, const std::string& query, const json& values, SqlRunResult& result,
                                   json* rows) {
    static const json no_values = json::array();
    const json& vals = values.is_array() ? values : no_values;
    const char* cursor = query.c_str();
    const char* end = cursor + query.size();
    std::size_t next_value = 0;
    std::int64_t changes = 0;
    bool ran = false;
    while (cursor < end) {
        Statement s;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, cursor, static_cast<int>(end - cursor), &s.stmt, &tail) != SQLITE_OK)
            return std::string(sqlite3_errmsg(db));
        cursor = tail;
        if (!s.stmt) continue;  // blanks or a comment
        ran = true;
        // Values bind by position: each statement takes as many as it has parameters, the last one
        // takes whatever is left (so surplus values are reported rather than dropped).
        std::size_t count = static_cast<std::size_t>(sqlite3_bind_parameter_count(s.stmt));
        bool last = true;
        for (const char* p = cursor; p < end; ++p)
            if (!g_ascii_isspace(*p) && *p != ';') { last = false; break; }
        std::size_t take = last ? vals.size() - std::min(next_value, vals.size())
                                : std::min(count, vals.size() - std::min(next_value, vals.size()));
        for (std::size_t k = 0; k < take; ++k)
            if (auto error = bind_sql_value(s.stmt, static_cast<int>(k + 1), vals[next_value + k])) return error;
        next_value += take;

        std::vector<std::string> names;
        if (rows) {
            int n = sqlite3_column_count(s.stmt);
            for (int i = 0; i < n; ++i) names.emplace_back(sqlite3_column_name(s.stmt, i));
        }
        std::int64_t total_before = sqlite3_total_changes64(db);
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            if (!rows) continue;
            json row = json::object();
            for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = column_value(s.stmt, static_cast<int>(i));
            rows->push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) return std::string(sqlite3_errmsg(db));
        if (sqlite3_total_changes64(db) != total_before) changes += sqlite3_changes64(db);
    }
    if (!ran && next_value < vals.size()) return std::string(sqlite3_errstr(SQLITE_RANGE));
    result.rows_affected = changes;
    result.last_insert_id = sqlite3_last_insert_rowid(db);
    return std::nullopt;
}

}  // namespace framework

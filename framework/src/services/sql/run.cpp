// Running a page's statement text with positional values, and reading result rows.

#include "framework/services/sql.hpp"
#include "framework/services/sql_wire.hpp"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace framework {
namespace {

json column_value(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return sql_column_text(stmt, i);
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

// Rows as JSON objects from column name to value.
class JsonRows : public SqlRowSink {
public:
    explicit JsonRows(json& rows) : rows_(rows) {}
    void statement(sqlite3_stmt* stmt) override {
        names_.clear();
        int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) names_.emplace_back(sqlite3_column_name(stmt, i));
    }
    void row(sqlite3_stmt* stmt) override {
        json row = json::object();
        for (std::size_t i = 0; i < names_.size(); ++i) row[names_[i]] = column_value(stmt, static_cast<int>(i));
        rows_.push_back(std::move(row));
    }

private:
    json& rows_;
    std::vector<std::string> names_;
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

std::string sql_column_text(sqlite3_stmt* stmt, int column) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    int len = sqlite3_column_bytes(stmt, column);
    if (!text) return {};
    std::string_view bytes(text, static_cast<std::size_t>(len));
    if (sql_text_is_utf8(bytes)) return std::string(bytes);
    // Text written by another program may not be UTF-8; the page can only take UTF-8. GLib's repair
    // takes U+0000 for a fault too, so it repairs the parts between and keeps each U+0000.
    std::string out;
    for (std::size_t start = 0; start <= bytes.size();) {
        std::size_t nul = std::min(bytes.find('\0', start), bytes.size());
        gchar* valid = g_utf8_make_valid(bytes.data() + start, static_cast<gssize>(nul - start));
        out += valid;
        g_free(valid);
        if (nul < bytes.size()) out += '\0';
        start = nul + 1;
    }
    return out;
}

Status run_sql(sqlite3* db, std::string_view query, const SqlValues& vals, SqlRunResult& result, SqlRowSink* rows) {
    const char* cursor = query.data();
    const char* end = cursor + query.size();
    std::size_t next_value = 0;
    std::int64_t changes = 0;
    bool ran = false;
    while (cursor < end) {
        Statement s;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, cursor, static_cast<int>(end - cursor), &s.stmt, &tail) != SQLITE_OK)
            return Status::failure(sqlite3_errmsg(db));
        cursor = tail;
        if (!s.stmt) continue;  // blanks or a comment
        ran = true;
        // Values bind by position: each statement takes as many as it has parameters, the last one
        // takes whatever is left (so surplus values are reported rather than dropped).
        std::size_t count = static_cast<std::size_t>(sqlite3_bind_parameter_count(s.stmt));
        bool last = true;
        for (const char* p = cursor; p < end; ++p)
            if (!g_ascii_isspace(*p) && *p != ';') { last = false; break; }
        std::size_t left = vals.size() - std::min(next_value, vals.size());
        std::size_t take = last ? left : std::min(count, left);
        for (std::size_t k = 0; k < take; ++k)
            if (Status st = vals.bind(s.stmt, static_cast<int>(k + 1), next_value + k); !st.ok()) return st;
        next_value += take;

        if (rows) rows->statement(s.stmt);
        std::int64_t total_before = sqlite3_total_changes64(db);
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
            if (rows) rows->row(s.stmt);
        if (rc != SQLITE_DONE) return Status::failure(sqlite3_errmsg(db));
        if (sqlite3_total_changes64(db) != total_before) changes += sqlite3_changes64(db);
    }
    if (!ran && next_value < vals.size()) return Status::failure(sqlite3_errstr(SQLITE_RANGE));
    result.rows_affected = changes;
    result.last_insert_id = sqlite3_last_insert_rowid(db);
    return Status::success();
}

Status run_sql(sqlite3* db, const std::string& query, const json& values, SqlRunResult& result, json* rows) {
    if (!rows) return run_sql(db, query, SqlValues(values), result, nullptr);
    JsonRows sink(*rows);
    return run_sql(db, query, SqlValues(values), result, &sink);
}

}  // namespace framework

#pragma once
// The binary road of the page's SQL calls: the request body of a transaction or a select (each
// statement text once, values typed), the values bound straight from that body, and result rows
// answered compactly (column names once per statement, then typed cells).
//
// All numbers are little-endian. A text is a u32 byte length and that many UTF-8 bytes.
//   transaction: text db, u32 n, n texts (the statement texts), u32 m, m statements:
//                u32 index of its text, u32 k, k values; then the text block (a text) if any is left
//   select:      text db, text query, u32 k, k values
//   value:       u8 kind, then nothing (0 null), i64 (1 integer), f64 (2 real), text (3 text),
//                u32 length + bytes (4 blob), text (5, a JSON text bound by the JSON road's rules), or,
//                in a transaction, u32 length in UTF-16 units (6 text: the next part of the text block,
//                which these parts make up exactly; the page hands its texts over as one string)
//   rows:        u32 s, s row sets: u32 c, c column names, u32 r, u32 t, t bytes (the set's text
//                cells, one after the other), r × c cells
//   cell:        u8 kind, then nothing (0 null), i64 (1), f64 (2), u32 length in UTF-16 units (3 text:
//                the next text of the set's texts), u32 length + bytes (4 blob)
// A row set holds the rows of one statement; its columns are the statement's distinct column names
// in byte order, each with the value of the last column of that name (the JSON road's objects). The
// texts of a set come as one block so that the page decodes them at once and takes each cell as a
// part of that one string.

#include "framework/expected.hpp"
#include "framework/services/sql.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace framework {

// One value of a binary request; texts and blobs point into the request body.
struct SqlParam {
    enum class Kind : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4, Json = 5 };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// Binds one typed value, or answers the error text (a JSON value fails as on the JSON road).
Status bind_sql_param(sqlite3_stmt* stmt, int index, const SqlParam& value);

// The values of one call: the JSON road's array (anything else counts as none), or typed values.
class SqlValues {
public:
    SqlValues(const json& values) : json_(values.is_array() ? &values : nullptr) {}
    SqlValues(std::span<const SqlParam> typed) : typed_(typed) {}
    std::size_t size() const { return json_ ? json_->size() : typed_.size(); }
    // Binds value `k` to parameter `index` of `stmt`.
    Status bind(sqlite3_stmt* stmt, int index, std::size_t k) const {
        return json_ ? bind_sql_value(stmt, index, (*json_)[k]) : bind_sql_param(stmt, index, typed_[k]);
    }

private:
    const json* json_ = nullptr;
    std::span<const SqlParam> typed_;
};

// Where run_sql puts the rows of statements that return rows.
class SqlRowSink {
public:
    virtual ~SqlRowSink() = default;
    // Before the first row of each statement (also for statements without rows).
    virtual void statement(sqlite3_stmt* stmt) = 0;
    virtual void row(sqlite3_stmt* stmt) = 0;
};

// run_sql with values of either road and rows to any sink (or none).
Status run_sql(sqlite3* db, std::string_view query, const SqlValues& values, SqlRunResult& result,
               SqlRowSink* rows);

// The text of a cell as the page gets it: made valid UTF-8 where another program wrote other bytes.
std::string sql_column_text(sqlite3_stmt* stmt, int column);

// Whether `text` is UTF-8, U+0000 counted as a character as the page's strings hold it (GLib's
// check refuses it).
bool sql_text_is_utf8(std::string_view text);

struct SqlWireStatement {
    std::string_view sql;
    std::vector<SqlParam> params;
};
struct SqlWireTransaction {
    std::string_view db;
    std::vector<SqlWireStatement> statements;
};
struct SqlWireSelect {
    std::string_view db;
    std::string_view query;
    std::vector<SqlParam> params;
};

// The request bodies; a malformed body answers an "invalid message: …" text. The results point into
// `body`, which must outlive them.
Expected<SqlWireTransaction> decode_sql_transaction(std::string_view body);
Expected<SqlWireSelect> decode_sql_select(std::string_view body);

// Rows in the binary answer's form.
class SqlWireRows : public SqlRowSink {
public:
    SqlWireRows();
    void statement(sqlite3_stmt* stmt) override;
    void row(sqlite3_stmt* stmt) override;
    // The finished answer.
    std::string take();

private:
    void close_set();
    std::string out_;
    std::string cells_;  // the open set's cells, written after its texts
    std::uint32_t sets_ = 0;
    std::vector<int> columns_;  // the cells of a row, by column index
    std::vector<std::string> names_;
    bool pending_ = false;      // columns_ belong to a statement whose set is not written yet
    std::size_t count_at_ = 0;  // where the open set's row count and text length go
    std::uint32_t rows_ = 0;
};

}  // namespace framework

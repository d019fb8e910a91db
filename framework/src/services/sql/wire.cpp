// The binary form of the page's SQL calls: reading request bodies, binding their typed values and
// writing result rows.

#include "framework/page_message.hpp"
#include "framework/services/sql_wire.hpp"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace framework {
namespace {

constexpr const char* kInvalid = "invalid message: ";

// Where the run of plain ASCII at the start of [p, end) ends, taken eight bytes at a time (most of
// what a page stores is ASCII); the rest is left to a full UTF-8 reader.
const char* past_ascii(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) break;
    }
    return p;
}

// Reads the body front to back; every read checks what is left first.
class Reader {
public:
    explicit Reader(std::string_view body) : rest_(body) {}
    bool done() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

    bool u8(std::uint8_t& v) {
        if (rest_.empty()) return false;
        v = static_cast<std::uint8_t>(rest_[0]);
        rest_.remove_prefix(1);
        return true;
    }
    bool u32(std::uint32_t& v) { return fixed(v); }
    bool i64(std::int64_t& v) { return fixed(v); }
    bool f64(double& v) { return fixed(v); }
    bool bytes(std::string_view& v) {
        std::uint32_t n = 0;
        if (!u32(n) || n > rest_.size()) return false;
        v = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return true;
    }
    bool text(std::string_view& v) { return bytes(v) && sql_text_is_utf8(v); }
    // A count of items that take at least `each` bytes: more than the rest can hold is malformed.
    bool count(std::uint32_t& n, std::size_t each) { return u32(n) && n <= rest_.size() / each; }

private:
    template <class T> bool fixed(T& v) {
        if (rest_.size() < sizeof(T)) return false;
        std::memcpy(&v, rest_.data(), sizeof(T));  // the page writes little-endian, as this machine reads
        rest_.remove_prefix(sizeof(T));
        return true;
    }
    std::string_view rest_;
};

// A value's kind on the wire beyond SqlParam's: a text of the transaction's text block, given by its
// length in UTF-16 units.
constexpr std::uint8_t kBlockText = 6;

// Reads one value; a text of the block goes to `from_block` (its length in `integer` for now), and is
// malformed where there is no block (null).
bool read_param(Reader& in, SqlParam& p, std::vector<SqlParam*>* from_block) {
    std::uint8_t kind = 0;
    if (!in.u8(kind)) return false;
    if (kind == kBlockText) {
        std::uint32_t units = 0;
        if (!from_block || !in.u32(units)) return false;
        p.kind = SqlParam::Kind::Text;
        p.integer = units;
        from_block->push_back(&p);
        return true;
    }
    p.kind = static_cast<SqlParam::Kind>(kind);
    switch (p.kind) {
    case SqlParam::Kind::Null:
        return true;
    case SqlParam::Kind::Integer:
        return in.i64(p.integer);
    case SqlParam::Kind::Real:
        return in.f64(p.real);
    case SqlParam::Kind::Text:
    case SqlParam::Kind::Json:
        return in.text(p.bytes);
    case SqlParam::Kind::Blob:
        return in.bytes(p.bytes);
    default:
        return false;
    }
}

bool read_params(Reader& in, std::vector<SqlParam>& out, std::vector<SqlParam*>* from_block = nullptr) {
    std::uint32_t n = 0;
    if (!in.count(n, 1)) return false;
    out.resize(n);
    for (auto& p : out)
        if (!read_param(in, p, from_block)) return false;
    return true;
}

// Gives each text of the block its bytes, in order: the block must hold exactly those texts, each
// ending on a character's end.
bool take_block_texts(std::string_view block, const std::vector<SqlParam*>& texts) {
    if (!sql_text_is_utf8(block)) return false;
    const char* p = block.data();
    const char* end = p + block.size();
    for (SqlParam* text : texts) {
        const char* start = p;
        auto units = static_cast<std::uint64_t>(text->integer);
        // ASCII: one unit a byte.
        const char* ascii = past_ascii(p, p + std::min<std::uint64_t>(units, static_cast<std::uint64_t>(end - p)));
        units -= static_cast<std::uint64_t>(ascii - p);
        p = ascii;
        while (units > 0) {
            if (p == end) return false;
            auto c = static_cast<unsigned char>(*p);
            int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            int width = length == 4 ? 2 : 1;  // UTF-16 units
            if (width > static_cast<int>(units) || end - p < length) return false;
            units -= static_cast<std::uint64_t>(width);
            p += length;
        }
        text->bytes = std::string_view(start, static_cast<std::size_t>(p - start));
        text->integer = 0;
    }
    return p == end;
}

void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
template <class T> void put_fixed(std::string& out, T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put_text(std::string& out, std::string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// Whether `text` is valid UTF-8, and its length in UTF-16 code units as the page's strings count it:
// one unit per character, two for those beyond the Basic Multilingual Plane (the four-byte
// sequences). Plain ASCII, most of what a page stores, is taken eight bytes at a time.
bool utf16_length(std::string_view text, std::uint32_t& units) {
    const char* end = text.data() + text.size();
    const char* p = past_ascii(text.data(), end);
    units = static_cast<std::uint32_t>(p - text.data());
    if (!sql_text_is_utf8(std::string_view(p, static_cast<std::size_t>(end - p)))) return false;
    for (; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    }
    return true;
}

}  // namespace

bool sql_text_is_utf8(std::string_view text) {
    const char* end = text.data() + text.size();
    for (const char* p = past_ascii(text.data(), end); p < end;) {
        const auto* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        const char* stop = nul ? nul : end;
        if (stop > p && !g_utf8_validate_len(p, static_cast<gsize>(stop - p), nullptr)) return false;
        p = nul ? nul + 1 : end;
    }
    return true;
}

Status bind_sql_param(sqlite3_stmt* stmt, int index, const SqlParam& value) {
    switch (value.kind) {
    case SqlParam::Kind::Null:
        return sqlite_bind_status(stmt, sqlite3_bind_null(stmt, index));
    case SqlParam::Kind::Integer:
        return sqlite_bind_status(stmt, sqlite3_bind_int64(stmt, index, value.integer));
    case SqlParam::Kind::Real:
        return sqlite_bind_status(stmt, sqlite3_bind_double(stmt, index, value.real));
    case SqlParam::Kind::Text:
        // The body outlives the statement's use of it.
        return sqlite_bind_status(stmt, sqlite3_bind_text64(stmt, index, value.bytes.data(), value.bytes.size(),
                                                     SQLITE_STATIC, SQLITE_UTF8));
    case SqlParam::Kind::Blob:
        return sqlite_bind_status(stmt, value.bytes.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                                     : sqlite3_bind_blob64(stmt, index, value.bytes.data(),
                                                                           value.bytes.size(), SQLITE_STATIC));
    case SqlParam::Kind::Json: {
        auto parsed = parse_page_message(value.bytes);
        if (!parsed) return Status::failure(parsed.error());
        return bind_sql_value(stmt, index, *parsed);
    }
    }
    return Status::failure("invalid SQLite parameter");
}

Expected<SqlWireTransaction> decode_sql_transaction(std::string_view body) {
    Reader in(body);
    SqlWireTransaction tx;
    std::uint32_t texts = 0;
    if (!in.text(tx.db) || !in.count(texts, 4)) return fail(std::string(kInvalid) + "malformed transaction");
    std::vector<std::string_view> sql(texts);
    for (auto& s : sql)
        if (!in.text(s)) return fail(std::string(kInvalid) + "malformed statement text");
    std::uint32_t statements = 0;
    if (!in.count(statements, 8)) return fail(std::string(kInvalid) + "malformed transaction");
    tx.statements.resize(statements);
    std::vector<SqlParam*> from_block;
    for (auto& s : tx.statements) {
        std::uint32_t text = 0;
        if (!in.u32(text) || text >= sql.size()) return fail(std::string(kInvalid) + "statement without a text");
        s.sql = sql[text];
        if (!read_params(in, s.params, &from_block)) return fail(std::string(kInvalid) + "malformed statement values");
    }
    std::string_view block;
    if (!in.done() && !in.bytes(block)) return fail(std::string(kInvalid) + "malformed text block");
    if (!in.done()) return fail(std::string(kInvalid) + "trailing bytes");
    if (!take_block_texts(block, from_block)) return fail(std::string(kInvalid) + "malformed text block");
    return tx;
}

Expected<SqlWireSelect> decode_sql_select(std::string_view body) {
    Reader in(body);
    SqlWireSelect select;
    if (!in.text(select.db) || !in.text(select.query) || !read_params(in, select.params) || !in.done())
        return fail(std::string(kInvalid) + "malformed select");
    return select;
}

SqlWireRows::SqlWireRows() { put_u32(out_, 0); }

void SqlWireRows::close_set() {
    if (pending_ || count_at_ == 0) return;
    std::memcpy(out_.data() + count_at_, &rows_, sizeof rows_);
    auto texts = static_cast<std::uint32_t>(out_.size() - count_at_ - 8);
    std::memcpy(out_.data() + count_at_ + 4, &texts, sizeof texts);
    out_.append(cells_);
    cells_.clear();
    count_at_ = 0;
}

void SqlWireRows::statement(sqlite3_stmt* stmt) {
    close_set();
    // The JSON road's objects: one member per distinct name, in byte order, holding the last column
    // of that name.
    int n = sqlite3_column_count(stmt);
    std::vector<std::pair<std::string_view, int>> named;
    for (int i = 0; i < n; ++i) named.emplace_back(sqlite3_column_name(stmt, i), i);
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    columns_.clear();
    names_.clear();
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i + 1 < named.size() && named[i + 1].first == named[i].first) continue;
        columns_.push_back(named[i].second);
        names_.emplace_back(named[i].first);
    }
    pending_ = true;
}

void SqlWireRows::row(sqlite3_stmt* stmt) {
    if (pending_) {
        // A statement's set is written with its first row: statements without rows leave none.
        pending_ = false;
        ++sets_;
        put_u32(out_, static_cast<std::uint32_t>(columns_.size()));
        for (const auto& name : names_) put_text(out_, name);
        count_at_ = out_.size();
        put_u32(out_, 0);
        put_u32(out_, 0);
        rows_ = 0;
    }
    ++rows_;
    for (int i : columns_) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            cells_.push_back(1);
            put_fixed(cells_, static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
            break;
        case SQLITE_FLOAT: {
            double v = sqlite3_column_double(stmt, i);
            // JSON has no infinities: the JSON road answers null for them.
            if (!std::isfinite(v)) {
                cells_.push_back(0);
                break;
            }
            cells_.push_back(2);
            put_fixed(cells_, v);
            break;
        }
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            std::string_view cell(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
            std::uint32_t units = 0;
            std::string valid;
            if (!utf16_length(cell, units)) {
                valid = sql_column_text(stmt, i);
                cell = valid;
                utf16_length(cell, units);
            }
            out_.append(cell);
            cells_.push_back(3);
            put_u32(cells_, units);
            break;
        }
        case SQLITE_BLOB: {
            const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            int len = sqlite3_column_bytes(stmt, i);
            cells_.push_back(4);
            put_text(cells_, std::string_view(bytes ? bytes : "", static_cast<std::size_t>(len)));
            break;
        }
        default:
            cells_.push_back(0);
        }
    }
}

std::string SqlWireRows::take() {
    close_set();
    pending_ = false;
    std::memcpy(out_.data(), &sets_, sizeof sets_);
    return std::move(out_);
}

}  // namespace framework

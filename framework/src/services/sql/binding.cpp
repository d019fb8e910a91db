// How one JSON value becomes an SQLite parameter.

#include "framework/services/sql.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace framework {

std::string sql_object_text(const json& object) {
    // json objects keep their keys in std::string order, which compares bytes as unsigned chars;
    // when the page's text repeated a key, the parser kept its last value.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// Bytes of an array whose every element is a whole number 0..255 written without fraction or exponent.
std::optional<std::string> blob_bytes(const json& array) {
    std::string bytes;
    bytes.reserve(array.size());
    for (const auto& e : array) {
        std::uint64_t v = 0;
        if (e.is_number_unsigned()) v = e.get<std::uint64_t>();
        else if (e.is_number_integer() && e.get<std::int64_t>() >= 0) v = static_cast<std::uint64_t>(e.get<std::int64_t>());
        else return std::nullopt;  // negative, fractional, exponent, or not a number
        if (v > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    }
    return bytes;
}

}  // namespace

Status sqlite_bind_status(sqlite3_stmt* stmt, int rc) {
    if (rc == SQLITE_OK) return Status::success();
    sqlite3* db = sqlite3_db_handle(stmt);
    // Binding errors (out of range, too big) are not recorded as the connection's message.
    if (rc == SQLITE_RANGE || rc == SQLITE_TOOBIG || !db) return Status::failure(sqlite3_errstr(rc));
    return Status::failure(sqlite3_errmsg(db));
}

Status bind_sql_value(sqlite3_stmt* stmt, int index, const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return sqlite_bind_status(stmt, sqlite3_bind_null(stmt, index));
    case json::value_t::boolean:
        return sqlite_bind_status(stmt, sqlite3_bind_int64(stmt, index, value.get<bool>() ? 1 : 0));
    case json::value_t::number_integer:
        return sqlite_bind_status(stmt, sqlite3_bind_int64(stmt, index, value.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Status::failure("SQLite integer parameter exceeds i64");
        return sqlite_bind_status(stmt, sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(v)));
    }
    case json::value_t::number_float:
        // Fractions, exponents, and integers the parser could not hold in 64 bits.
        return sqlite_bind_status(stmt, sqlite3_bind_double(stmt, index, value.get<double>()));
    case json::value_t::string: {
        const auto& s = value.get_ref<const std::string&>();
        return sqlite_bind_status(stmt, sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    case json::value_t::array: {
        auto bytes = blob_bytes(value);
        if (!bytes) return Status::failure("invalid SQLite blob parameter");
        // A zero-length blob, not NULL, for an empty array.
        return sqlite_bind_status(stmt, bytes->empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                                : sqlite3_bind_blob64(stmt, index, bytes->data(), bytes->size(),
                                                                      SQLITE_TRANSIENT));
    }
    case json::value_t::object: {
        std::string text = sql_object_text(value);
        return sqlite_bind_status(stmt, sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                                     SQLITE_UTF8));
    }
    default:  // binary and discarded values never come from a parsed page message
        return Status::failure("invalid SQLite parameter");
    }
}

}  // namespace framework

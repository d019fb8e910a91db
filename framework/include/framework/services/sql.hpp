#pragma once
// The SQL service: SQLite databases under the application configuration folder, opened by the page
// with a connection text ("sqlite:" + file name) and kept open for the life of the process, each as a
// small pool of connections. `load`, `execute`, `select` and `close` are its page commands; the shell's
// transaction command borrows connections from the same pools.

#include "framework/app.hpp"
#include "framework/expected.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace framework {

// Binds one JSON value to parameter `index` (1-based) of `stmt`, or answers the error text:
// "SQLite integer parameter exceeds i64", "invalid SQLite blob parameter", or SQLite's own text.
Status bind_sql_value(sqlite3_stmt* stmt, int index, const json& value);
// The outcome of a bind call that answered `rc`: SQLite's text for the code (binding errors are not
// recorded as the connection's message) or the connection's message.
Status sqlite_bind_status(sqlite3_stmt* stmt, int rc);

// The text an object parameter is bound as: compact JSON, keys of every object in ascending byte order.
std::string sql_object_text(const json& object);

class SqlPool;

// A connection borrowed from a pool; it goes back when the lease ends.
class SqlConnection {
public:
    SqlConnection() = default;
    SqlConnection(SqlConnection&& other) noexcept;
    SqlConnection& operator=(SqlConnection&& other) noexcept;
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;
    ~SqlConnection();

    sqlite3* handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Runs statements without parameters (BEGIN, COMMIT …), or answers SQLite's text.
    Status exec(const char* sql);

private:
    friend class SqlPool;
    SqlConnection(std::shared_ptr<SqlPool> pool, sqlite3* db) : pool_(std::move(pool)), db_(db) {}
    void release();
    std::shared_ptr<SqlPool> pool_;
    sqlite3* db_ = nullptr;
};

// The connections to one database file. Up to `max_connections` are opened, as they are needed;
// each runs in WAL mode with a busy timeout, so concurrent writers wait for one another.
class SqlPool : public std::enable_shared_from_this<SqlPool> {
public:
    struct Options {
        std::size_t max_connections = 4;
        std::chrono::milliseconds busy_timeout{5000};
        std::chrono::milliseconds acquire_timeout{30000};
    };

    // Opens the file (creating it) with a first connection, or gives SQLite's text when that fails.
    static Expected<std::shared_ptr<SqlPool>> open(const std::filesystem::path& file);
    static Expected<std::shared_ptr<SqlPool>> open(const std::filesystem::path& file, Options options);
    ~SqlPool();

    // A free connection, a new one while fewer than the maximum are open, or the first one given back
    // within the acquire timeout; else why there is none.
    Expected<SqlConnection> acquire();
    const std::filesystem::path& file() const { return file_; }

private:
    friend class SqlConnection;
    SqlPool(std::filesystem::path file, Options options) : file_(std::move(file)), options_(options) {}
    Expected<sqlite3*> connect() const;
    void give_back(sqlite3* db);

    std::filesystem::path file_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<sqlite3*> idle_;
    std::size_t open_count_ = 0;
};

struct SqlRunResult {
    std::int64_t rows_affected = 0;  // rows changed by the statements
    std::int64_t last_insert_id = 0;
};
// Runs every statement of `query` in order with `values` bound by position across them (each statement
// takes as many as it has parameters, the last one the rest). Rows of statements that return rows are
// appended to `rows` (when given) as objects from column name to value. Answers the first error.
Status run_sql(sqlite3* db, const std::string& query, const json& values, SqlRunResult& result, json* rows);

class SqlService : public Service {
public:
    std::string name() const override { return "sql"; }
    void start(App& app, const json& settings) override;
    std::map<std::string, ServiceCommand> commands() override;

    // Opens the database of `db` (kept byte for byte as the key of the pool map), or finds it open.
    Result load(const std::string& db);
    // The pool opened under exactly `db`; the map is locked only for the look-up.
    std::shared_ptr<SqlPool> find(const std::string& db) const;
    // Closes one database, or all of them without `db`; answers whether anything was closed.
    bool close(const std::optional<std::string>& db);
    // Folder that holds the database files (the application configuration folder).
    void set_folder(std::filesystem::path folder) { folder_ = std::move(folder); }

private:
    std::filesystem::path folder_;
    mutable std::mutex pools_mutex_;
    std::map<std::string, std::shared_ptr<SqlPool>> pools_;  // the database pool map
};

std::unique_ptr<SqlService> make_sql_service();

}  // namespace framework

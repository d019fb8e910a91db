// Connection pools: one per open database, connections opened on demand and handed out one caller
// at a time.

#include "framework/services/sql.hpp"

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace framework {

namespace {

// Pages may only reach the database they opened: nothing that attaches, writes a copy elsewhere or
// loads code.
int authorize(void*, int action, const char* arg1, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return SQLITE_DENY;
        case SQLITE_FUNCTION:
            return arg1 && strcasecmp(arg1, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

void confine(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_set_authorizer(db, authorize, nullptr);
}

}  // namespace

SqlConnection::SqlConnection(SqlConnection&& other) noexcept
    : pool_(std::move(other.pool_)), db_(std::exchange(other.db_, nullptr)) {}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
    if (this != &other) {
        release();
        pool_ = std::move(other.pool_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

SqlConnection::~SqlConnection() { release(); }

void SqlConnection::release() {
    if (db_ && pool_) pool_->give_back(db_);
    db_ = nullptr;
    pool_.reset();
}

Status SqlConnection::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return Status::success();
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return Status::failure(std::move(text));
}

Expected<std::shared_ptr<SqlPool>> SqlPool::open(const std::filesystem::path& file) { return open(file, Options{}); }

Expected<std::shared_ptr<SqlPool>> SqlPool::open(const std::filesystem::path& file, Options options) {
    std::shared_ptr<SqlPool> pool(new SqlPool(file, options));
    auto first = pool->connect();
    if (!first) return fail(first.error());
    pool->idle_.push_back(*first);
    pool->open_count_ = 1;
    return pool;
}

SqlPool::~SqlPool() {
    // Leases hold the pool alive, so every connection is idle by now.
    for (sqlite3* db : idle_) sqlite3_close_v2(db);
}

Expected<sqlite3*> SqlPool::connect() const {
    sqlite3* db = nullptr;
    // Each connection is used by one thread at a time (the lease), so SQLite's per-connection mutex
    // is not needed.
    int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return fail(std::move(text));
    }
    sqlite3_busy_timeout(db, static_cast<int>(options_.busy_timeout.count()));
    char* message = nullptr;
    rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return fail(std::move(text));
    }
    confine(db);
    return db;
}

Expected<SqlConnection> SqlPool::acquire() {
    std::unique_lock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
    for (;;) {
        if (!idle_.empty()) {
            sqlite3* db = idle_.back();
            idle_.pop_back();
            return SqlConnection(shared_from_this(), db);
        }
        if (open_count_ < options_.max_connections) {
            ++open_count_;
            lock.unlock();
            auto db = connect();
            if (!db) {
                lock.lock();
                --open_count_;
                returned_.notify_one();
                return fail(db.error());
            }
            return SqlConnection(shared_from_this(), *db);
        }
        if (returned_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_count_ >= options_.max_connections) {
            return fail("timed out waiting for a database connection");
        }
    }
}

void SqlPool::give_back(sqlite3* db) {
    // A connection left inside a transaction (a page's own BEGIN, a failed rollback) must not carry it
    // into the next caller's work.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    std::lock_guard lock(mutex_);
    if (!sqlite3_get_autocommit(db)) {
        sqlite3_close_v2(db);
        --open_count_;
    } else {
        idle_.push_back(db);
    }
    returned_.notify_one();
}

}  // namespace framework

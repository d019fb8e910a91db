// The page's SQL commands and the database pool map.

#include "framework/args.hpp"
#include "framework/services/sql.hpp"

#include <sqlite3.h>

#include <system_error>

namespace framework {
namespace {

// Maps the page's load, execute, select and close commands onto connection pools kept in pools_
// under the exact connection text. A load must come first: execute and select only look a pool up,
// then borrow one connection, run the query text on it and give it back when the command ends.
// Every access to pools_ holds pools_mutex_, while opening files and running SQL happen outside
// that lock.
constexpr std::string_view kScheme = "sqlite:";

// The file a connection text names, inside `folder`; nothing for a text that is not "sqlite:" followed
// by a relative path that stays inside the folder.
std::optional<std::filesystem::path> database_file(const std::filesystem::path& folder, const std::string& db) {
    if (db.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::filesystem::path name(db.substr(kScheme.size()));
    // The pool opens the file through a C string, which would end at an embedded NUL and name
    // another file than the one checked here.
    if (name.empty() || name.is_absolute() || db.find('\0') != std::string::npos) return std::nullopt;
    // Compared part by part: "sqlite:notes/../a.db" is refused, while "sqlite:notes/a..b.db" gives
    // notes/a..b.db inside the folder.
    for (const auto& part : name)
        if (part == "..") return std::nullopt;
    return folder / name;
}

Result not_loaded(const std::string& db) { return Result::err("database not loaded: " + db); }

}  // namespace

void SqlService::start(App& app, const json&) {
    if (folder_.empty()) folder_ = app.dirs().config;
}

Result SqlService::load(const std::string& db) {
    static std::mutex loading;  // two loads of one text open it once
    std::lock_guard load_lock(loading);
    // Checked under the loading lock, so a second load of the same text waits, finds the pool and
    // answers success without opening it again.
    if (find(db)) return Result::ok(db);
    auto file = database_file(folder_, db);
    if (!file) return Result::err("invalid database connection text: " + db);
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) return Result::err("unable to create folder " + file->parent_path().string() + ": " + ec.message());
    auto pool = SqlPool::open(*file);
    if (!pool) return Result::err(pool.error());
    // Taken only once the pool is open, so a slow open doesn't hold up commands on other
    // databases.
    std::lock_guard lock(pools_mutex_);
    pools_.emplace(db, std::move(*pool));
    return Result::ok(db);
}

std::shared_ptr<SqlPool> SqlService::find(const std::string& db) const {
    std::lock_guard lock(pools_mutex_);
    auto it = pools_.find(db);
    // The caller gets shared ownership, so a pool that close removes meanwhile stays alive until
    // its last user is done.
    return it == pools_.end() ? nullptr : it->second;
}

bool SqlService::close(const std::optional<std::string>& db) {
    // Declared before the lock, so it is destroyed after the unlock; pools whose last owner it is
    // close their connections then.
    std::map<std::string, std::shared_ptr<SqlPool>> closing;  // closed outside the lock
    std::lock_guard lock(pools_mutex_);
    if (!db) {
        closing.swap(pools_);
        return !closing.empty();
    }
    auto it = pools_.find(*db);
    if (it == pools_.end()) return false;
    closing.insert(pools_.extract(it));
    return true;
}

std::map<std::string, ServiceCommand> SqlService::commands() {
    std::map<std::string, ServiceCommand> c;
    c["load"] = sync_command(CommandKind::Task, [this](App&, const Invocation& inv) {
        auto db = arg_string(inv.args, "db", inv.command);
        if (!db) return Result::err(db.error());
        return load(*db);
    });
    // execute answers [rows affected, last insert id]; select the rows.
    for (bool select : {false, true}) {
        // Captured by value because the lambda outlives the loop variable.
        c[select ? "select" : "execute"] = sync_command(CommandKind::Task, [this, select](App&, const Invocation& inv) {
            auto db = arg_string(inv.args, "db", inv.command);
            if (!db) return Result::err(db.error());
            auto query = arg_string(inv.args, "query", inv.command);
            if (!query) return Result::err(query.error());
            json values = json::array();
            // Missing and null values both mean no parameters.
            if (inv.args.contains("values") && !inv.args.at("values").is_null()) {
                auto v = arg_array(inv.args, "values", inv.command);
                if (!v) return Result::err(v.error());
                values = std::move(*v);
            }
            auto pool = find(*db);
            if (!pool) return not_loaded(*db);
            // Waits while all connections are lent out, and fails once the pool's acquire timeout
            // passes.
            auto conn = pool->acquire();
            if (!conn) return Result::err(conn.error());
            SqlRunResult run;
            json rows = json::array();
            if (Status st = run_sql(conn->handle(), *query, values, run, select ? &rows : nullptr); !st.ok())
                return Result::err(st.error);
            if (select) return Result::ok(std::move(rows));
            return Result::ok(json::array({run.rows_affected, run.last_insert_id}));
        });
    }
    c["close"] = sync_command(CommandKind::Task, [this](App&, const Invocation& inv) {
        auto db = arg_optional_string(inv.args, "db", inv.command);
        if (!db) return Result::err(db.error());
        // Without a db this closes every pool; the answer is false when there was nothing to
        // close.
        return Result::ok(close(*db));
    });
    return c;
}

std::unique_ptr<SqlService> make_sql_service() { return std::make_unique<SqlService>(); }

}  // namespace framework

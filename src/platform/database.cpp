/*
 * Implements the Database layer on SQLite's C API. Opening checks the file and its journal's side
 * files, opens the file with no mutex, and registers the dialect functions. It then reads the
 * schema to prove the file is a database, optionally switching to WAL with full sync. execute()
 * rewrites the old dialect and runs the statements; prepare() keeps a cache of up to 64 statements
 * and evicts the least recently used. A Cursor owns an uncached statement and resets it when its
 * read ends. DbError::causa turns SQLite's codes into Italian causes, and Transaction wraps BEGIN
 * IMMEDIATE with a rollback unless committed.
 */
#include "platform/database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/database_internal.h"
#include "platform/safe_file.h"
#include "platform/statement.h"

namespace vc {
namespace {

using namespace detail;

// SQLite keeps a journal in files of its own beside the database file, the one a trusted link
// leads to, and opens whatever stands under their names: a pipe at the "-journal" name would hold
// the program in open for ever. They are checked as every site file is, the database file first.
std::optional<std::string> fileProblem(const std::string& path) {
    // The database file's own problem is returned as is, before any side file is looked at.
    if (std::optional<std::string> problem = safe_file::problem(path)) return problem;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string base = path;
    // The side files sit beside the link's target, so they are checked there; if canonical fails,
    // the link's own path is used.
    if (fs::is_symlink(path, ec))
        if (const fs::path target = fs::canonical(path, ec); !ec) base = target.string();
    struct stat st {};
    // The side files are judged against the database file's owner, or the effective user when the
    // file cannot be stat'ed (e.g. not created yet).
    const unsigned owner = ::stat(base.c_str(), &st) == 0 ? st.st_uid : ::geteuid();
    // For "/s/a.db" this checks "/s/a.db-journal", "/s/a.db-wal" and "/s/a.db-shm"; the first
    // problem found is returned, naming its file.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const std::string file = base + side;
        if (std::optional<std::string> problem = safe_file::sideProblem(file, owner))
            return "il file " + file + " " + *problem;
    }
    return std::nullopt;
}

// The failure SQLite reported on 'db' (which may be null: no memory for it).
DbError failure(sqlite3* db, const std::string& prefix) {
    // With SQLITE_NOMEM and no errno, causa() reports "la memoria non basta".
    if (!db) return DbError(prefix + "out of memory", SQLITE_NOMEM, 0);
    return DbError(prefix + sqlite3_errmsg(db), sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

// The connection to 'path'; a failure's detail begins with 'prefix'.
sqlite3* openHandle(const std::string& path, int flags, bool durable, int busyMs, const std::string& prefix) {
    // An in-memory database has no file to check; any other path is refused before SQLite can
    // block on it.
    if (path != ":memory:")
        if (const std::optional<std::string> problem = fileProblem(path)) throw DbError(prefix + *problem, *problem);
    sqlite3* db = nullptr;
    // The program runs on one thread: a connection needs no mutex of its own, which every call
    // (each field of each row read) would otherwise take and release.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const DbError e = failure(db, prefix);
        sqlite3_close_v2(db);
        throw e;
    }
    sqlite3_busy_timeout(db, busyMs);
    defineDialectFunctions(db);
    // The first read of the schema is what tells a database from any other file.
    const char* setup = durable ? "SELECT count(*) FROM sqlite_master; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                                : "SELECT count(*) FROM sqlite_master;";
    if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        const DbError e = failure(db, prefix);
        sqlite3_close_v2(db);
        throw e;
    }
    sqlite3_busy_timeout(db, Database::DefaultBusyMs);
    return db;
}

// E.g. "cannot open database 'x.db': " followed by the reason.
std::string opening(const std::string& path) { return "cannot open database '" + path + "': "; }

}  // namespace

// ---- DbError ------------------------------------------------------------------------------

std::string DbError::causa() const {
    // A cause given at construction (a failed file check) wins over any code.
    if (!causa_.empty()) return causa_;
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778 (0x30A), gives
    // 10, SQLITE_IOERR.
    switch (code_ & 0xff) {
        case SQLITE_FULL:
            return "il disco è pieno";
        // The system's reason is the plainer one (a full disk among them). It is asked for only
        // here: the number SQLite keeps is that of its last failed call, however long ago.
        case SQLITE_CANTOPEN:
            return errno_ ? safe_file::cause(errno_) : "non si può aprire";
        case SQLITE_IOERR:
            return errno_ ? safe_file::cause(errno_) : "errore di lettura o scrittura sul disco";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "è occupato da un altro programma";
        case SQLITE_NOTADB:
            return "non è un database";
        case SQLITE_CORRUPT:
            return "è danneggiato";
        case SQLITE_READONLY:
            return "si può solo leggere";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "accesso negato";
        case SQLITE_NOMEM:
            return "la memoria non basta";
        default:
            // An error built from text alone has code 0 and ends here, e.g. "errore imprevisto (no
            // such table: x)".
            return std::string("errore imprevisto (") + what() + ")";
    }
}

// ---- Database -----------------------------------------------------------------------------

Database::Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

// Cached statements are finalized here. A Cursor's statement is not in the cache; close_v2 defers
// the close until it is finalized.
Database::~Database() {
    for (auto& entry : cache_) sqlite3_finalize(entry.second.stmt);
    sqlite3_close_v2(db_);
}

// Without CREATE, a missing file fails to open instead of being created empty.
std::shared_ptr<Database> Database::open(const std::string& path, bool durable, int busyMs) {
    return std::shared_ptr<Database>(
        new Database(openHandle(path, SQLITE_OPEN_READWRITE, durable, busyMs, opening(path)), path));
}

std::shared_ptr<Database> Database::create(const std::string& path, bool durable) {
    return std::shared_ptr<Database>(
        new Database(openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, durable, DefaultBusyMs, opening(path)),
                     path));
}

std::shared_ptr<Database> Database::memory() {
    return std::shared_ptr<Database>(
        new Database(openHandle(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false, DefaultBusyMs, ""),
                     ":memory:"));
}

// NOFOLLOW refuses a link at the path itself. With an empty prefix, the detail is the cause alone.
std::shared_ptr<Database> Database::build(const std::string& path) {
    return std::shared_ptr<Database>(
        new Database(openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, false, DefaultBusyMs, ""), path));
}

// sqlite3_changes counts the last completed INSERT, UPDATE or DELETE, so a script returns the
// count of its last such statement.
int Database::execute(const std::string& sql) {
    executeVerbatim(rewriteDialect(sql));
    return sqlite3_changes(db_);
}

void Database::executeVerbatim(const std::string& sql) {
    char* err = nullptr;
    // SQLite's own buffer is freed after copying; without one, the connection's message is used.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg, sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
    }
}

bool Database::tryExecute(const std::string& sql, std::string* error) noexcept {
    try {
        execute(sql);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// Each row repeats its column names beside the values.
std::vector<std::vector<std::pair<std::string, Value>>> Database::query(const std::string& sql) {
    std::vector<std::vector<std::pair<std::string, Value>>> rows;
    forEachRow(sql, [&rows](const Row& r) {
        auto& row = rows.emplace_back();
        for (std::size_t i = 0; i < r.size(); ++i) row.emplace_back(r.name(i), r.value(i));
    });
    return rows;
}

void Database::executeWith(const std::string& sql, const std::vector<Value>& args) { run(*this, sql, args); }

void Database::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

void Database::forEachRow(const std::string& sql, const std::function<void(const Row&)>& each) {
    Cursor rows = cursor(sql);
    while (rows.next()) each(rows.row());
}

// Not taken from the cache: the cursor owns and finalizes its statement, so it can stay open while
// the same SQL runs through prepare().
Database::Cursor Database::cursor(const std::string& sql) { return Cursor(prepareOnce(db_, sql).release()); }

// s_ is declared before row_, so the row is built on the moved statement. The source is left null
// and done, so its next() is false and its destructor finalizes nothing.
Database::Cursor::Cursor(Cursor&& other) noexcept
    : s_(std::exchange(other.s_, nullptr)), row_(s_), done_(std::exchange(other.done_, true)) {}

Database::Cursor::~Cursor() { sqlite3_finalize(s_); }

// A row gives true; the end of the rows, or a DbError, ends the read first, so the statement is
// reset even on failure.
bool Database::Cursor::next() {
    if (done_) return false;  // stepping again would run the query again from its first row
    try {
        if (step(s_)) return true;
    } catch (const DbError&) {
        end();
        throw;
    }
    end();
    return false;
}

void Database::Cursor::end() {
    done_ = true;
    sqlite3_reset(s_);  // the read is over: other connections may write past it
}

std::size_t Database::Row::size() const { return static_cast<std::size_t>(sqlite3_column_count(s_)); }
const char* Database::Row::name(std::size_t i) const { return sqlite3_column_name(s_, static_cast<int>(i)); }
Value Database::Row::value(std::size_t i) const { return column(s_, static_cast<int>(i)); }

Database::Row::Kind Database::Row::kind(std::size_t i) const {
    switch (sqlite3_column_type(s_, static_cast<int>(i))) {
    case SQLITE_NULL: return Kind::Null;
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    default: return Kind::Blob;
    }
}

// The type is read before sqlite3_column_text, which could convert the value. The view points into
// SQLite's buffer until the next step; a null pointer reads as empty.
std::string_view Database::Row::text(std::size_t i, std::string& scratch) const {
    const int k = static_cast<int>(i);
    if (sqlite3_column_type(s_, k) != SQLITE_TEXT) return scratch = value(i).str();
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, k));
    return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, k))) : std::string_view();
}

void Database::attach(const std::string& path, const std::string& name) {
    // The same file checks as open(); the path enters the SQL only quoted.
    if (const std::optional<std::string> problem = fileProblem(path)) throw DbError(opening(path) + *problem, *problem);
    execute("ATTACH DATABASE " + sqlQuote(path) + " AS " + name);
}

bool Database::hasTable(const std::string& name) { return tableName(*this, name).has_value(); }

std::vector<std::string> Database::columns(const std::string& table) {
    sqlite3_stmt* s = prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    StatementUse use(s);
    bind(s, 1, Value(table));
    std::vector<std::string> names;
    while (step(s)) names.push_back(column(s, 0).str());
    if (names.empty()) throw DbError("no such table: " + table);
    return names;
}

// Keyed by the SQL text exactly as given. A returned pointer stays valid until 64 other texts have
// been prepared and evicted it.
sqlite3_stmt* Database::prepare(const std::string& sql) {
    constexpr std::size_t kCacheSize = 64;
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        // Prepared before any eviction, so faulty SQL throws with the cache unchanged.
        OwnedStatement s = prepareOnce(db_, sql);
        if (cache_.size() >= kCacheSize) {
            // A linear scan for the smallest lastUse; uses_ only grows, so the least recently used
            // entry is evicted.
            auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            sqlite3_finalize(oldest->second.stmt);
            cache_.erase(oldest);
        }
        it = cache_.emplace(sql, Cached{s.release(), 0}).first;
    }
    it->second.lastUse = ++uses_;
    return it->second.stmt;
}

void Database::define(const std::string& name, int arguments, Function f) {
    // A captureless lambda, so it converts to a C callback. An exception from the function becomes
    // an SQL error instead of crossing SQLite's C frames.
    auto call = [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        std::vector<Value> args;
        for (int i = 0; i < argc; ++i) args.push_back(valueOf(argv[i]));
        try {
            result(ctx, (*static_cast<Function*>(sqlite3_user_data(ctx)))(args));
        } catch (const std::exception& e) {
            sqlite3_result_error(ctx, e.what(), -1);
        }
    };
    auto destroy = [](void* p) { delete static_cast<Function*>(p); };
    // The function lives on the heap as SQLite's user data; 'destroy' deletes it when SQLite drops
    // the function.
    auto* held = new Function(std::move(f));
    if (sqlite3_create_function_v2(db_, name.c_str(), arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, held, call, nullptr,
                                   nullptr, destroy) != SQLITE_OK)
        fail(db_);
}

// ---- Transaction --------------------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    // Runs sqlite3_exec directly rather than execute(), so the destructor cannot throw.
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    // If COMMIT throws, done_ stays false and the destructor rolls back; the NoYield guard is
    // released only after a commit succeeds.
    db_.execute("COMMIT");
    done_ = true;
    open_.reset();
}
}  // namespace vc

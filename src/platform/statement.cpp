/*
 * Glue between the program's Value type and the SQLite C API. Failures become DbError, carrying
 * the connection's message, extended code and system errno. Statements are prepared after dialect
 * rewriting. A Value goes in as a bound parameter or a function result, and comes out of a column
 * or a function argument, by its kind. run, count and tableName take their statement from
 * Database::prepare and hold a StatementUse around it while they bind and step.
 */
#include "platform/statement.h"

#include "platform/database_internal.h"
#include "platform/sql_dialect.h"

namespace vc::detail {

// The message and codes belong to the connection's most recent call, so this must run right after
// the failing call, before anything else touches 'db'.
void fail(sqlite3* db) { throw DbError(sqlite3_errmsg(db), sqlite3_extended_errcode(db), sqlite3_system_errno(db)); }

OwnedStatement prepareOnce(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // A length of -1 makes SQLite read up to the NUL. The rewritten string is a temporary that
    // lives until the call returns.
    if (sqlite3_prepare_v2(db, rewriteDialect(sql).c_str(), -1, &s, nullptr) != SQLITE_OK) fail(db);
    // SQLite reports success with no statement for text holding only blanks or comments; refusing
    // that here means callers always get a statement to step.
    if (!s) throw DbError("empty SQL statement");
    return OwnedStatement(s);
}

void bind(sqlite3_stmt* s, int index, const Value& v) {
    const auto& raw = v.raw();
    int rc = SQLITE_OK;
    if (v.isInteger()) {
        rc = sqlite3_bind_int64(s, index, std::get<std::int64_t>(raw));
    } else if (v.isReal()) {
        rc = sqlite3_bind_double(s, index, std::get<double>(raw));
    } else if (v.isText()) {
        const std::string& t = std::get<std::string>(raw);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so 't' may go away once the bind
        // returns.
        rc = sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    } else {
        // Every Value that is not an integer, a real or a text binds as NULL.
        rc = sqlite3_bind_null(s, index);
    }
    if (rc != SQLITE_OK) fail(sqlite3_db_handle(s));
}

// 'first' is the SQLite parameter number of args[0]; SQLite counts parameters from 1.
void bindAll(sqlite3_stmt* s, const std::vector<Value>& args, std::size_t first) {
    for (std::size_t i = 0; i < args.size(); ++i) bind(s, static_cast<int>(first + i), args[i]);
}

Value column(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(s, i));
    case SQLITE_NULL:
        return Value();
    // TEXT and BLOB both come back as a text Value of exactly the reported byte count, so embedded
    // NULs survive. The pointer is null for an empty value, hence "".
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(s, i));
        return Value(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
    }
    }
}

Value valueOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(v));
    case SQLITE_NULL:
        return Value();
    default:
        return Value(std::string(valueText(v)));
    }
}

void result(sqlite3_context* ctx, const Value& v) {
    if (v.isNull()) {
        sqlite3_result_null(ctx);
    } else if (v.isInteger()) {
        sqlite3_result_int64(ctx, v.toInt());
    } else if (v.isReal()) {
        sqlite3_result_double(ctx, v.toDouble());
    } else {
        const std::string& t = std::get<std::string>(v.raw());
        sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
}

// 'from' lets a caller skip leading columns, e.g. from = 1 drops the first one.
std::vector<Value> rowValues(sqlite3_stmt* s, int from) {
    std::vector<Value> row;
    for (int i = from; i < sqlite3_column_count(s); ++i) row.push_back(column(s, i));
    return row;
}

bool step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // fail throws, so every code other than ROW and DONE leaves this function by exception.
    fail(sqlite3_db_handle(s));
}

// Steps once, for statements whose rows are not wanted; a first row, if any, is ignored.
void run(Database& db, const std::string& sql, const std::vector<Value>& args) {
    sqlite3_stmt* s = db.prepare(sql);
    StatementUse use(s);
    bindAll(s, args);
    step(s);
}

std::int64_t count(Database& db, const std::string& sql, const std::vector<Value>& args) {
    sqlite3_stmt* s = db.prepare(sql);
    StatementUse use(s);
    bindAll(s, args);
    // The first column of the first row, or 0 when the query yields no row.
    return step(s) ? sqlite3_column_int64(s, 0) : 0;
}

std::optional<std::string> tableName(Database& db, const std::string& name) {
    // NOCASE lets "lettori" find a table stored as "Lettori"; the name comes back as stored.
    sqlite3_stmt* s = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    StatementUse use(s);
    bind(s, 1, Value(name));
    if (!step(s)) return std::nullopt;
    return column(s, 0).str();
}
}  // namespace vc::detail

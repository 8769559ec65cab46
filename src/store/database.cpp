/*
 * Wraps SQLite: Database owns one connection, Statement owns one prepared statement, and
 * Transaction holds a BEGIN IMMEDIATE until commit or destruction. Failures are thrown as DbError;
 * where a connection is available, the error carries SQLite's message, the extended code and the
 * file name. Statements come from Database::prepare, bind parameters by 1-based index, and step
 * returns true for each row, which the column getters then read. Table, column and result-column
 * names are compared without regard to ASCII case.
 */
#include "store/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace qv::store {

namespace {

// With a connection, SQLite's message is appended after ": " and the extended code and the main
// file name are recorded; with a null db only `what` is thrown, with code 0.
[[noreturn]] void throwError(sqlite3* db, std::string_view what)
{
    std::string msg(what);
    int code = 0;
    std::string file, detail;
    if (db) {
        detail = sqlite3_errmsg(db);
        msg += ": " + detail;
        code = sqlite3_extended_errcode(db);
        if (const char* name = sqlite3_db_filename(db, "main"))
            file = name;
    }
    throw DbError(msg, code, file, detail);
}

}  // namespace

bool iequals(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal also compares lengths, so "Teabd" matches "teabd" but "tea"
    // does not; tolower works per byte, so multi-byte characters must match exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Doubles each embedded quote and wraps the result in quotes: a"b becomes "a""b".
std::string quoteIdent(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    const char* tail = nullptr;
    // Given the byte length, sql need not end in NUL; only the first statement is compiled and the
    // tail is ignored.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK)
        throwError(db, "prepare failed for \"" + std::string(sql) + "\"");
    // SQLite reports success with a null statement for text that is only whitespace or comments;
    // this is thrown rather than kept.
    if (!stmt_)
        throw DbError("empty statement");
}

Statement::~Statement()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

// The moved-from object gives up its handle, so only one destructor finalises it.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_)
{
    other.stmt_ = nullptr;
}

void Statement::fail(const char* what) const
{
    // The statement's SQL text is added to the message so the failing query can be identified.
    std::string msg = what;
    if (const char* sql = sqlite3_sql(stmt_)) {
        msg += " in \"";
        msg += sql;
        msg += "\"";
    }
    throwError(db_, msg);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail("bind failed");
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        fail("bind failed");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may end right after bind.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind failed");
    return *this;
}

Statement& Statement::bind(int index, Null)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        fail("bind failed");
    return *this;
}

bool Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or done throws, naming the SQL.
    fail("step failed");
}

void Statement::reset()
{
    // reset rewinds the statement for another run, and clear_bindings sets every parameter back to
    // NULL, so each run must bind again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int col) const
{
    const char* n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
}

std::string Statement::columnDeclType(int col) const
{
    const char* t = sqlite3_column_decltype(stmt_, col);
    return t ? t : "";
}

int Statement::columnIndex(std::string_view name) const
{
    const int n = columnCount();
    // Returns the first case-insensitive match, or -1 when there is none; requireColumn throws in
    // that case instead.
    for (int i = 0; i < n; ++i) {
        if (iequals(sqlite3_column_name(stmt_, i), name))
            return i;
    }
    return -1;
}

int Statement::requireColumn(std::string_view name) const
{
    int i = columnIndex(name);
    if (i < 0)
        throw DbError("no column " + std::string(name));
    return i;
}

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Statement::getInt(int col) const { return sqlite3_column_int64(stmt_, col); }

double Statement::getDouble(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::getText(int col) const
{
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    // A NULL column gives an empty string; taking the byte count keeps any embedded NUL bytes.
    if (!t)
        return {};
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

// ---- Database ----

Database::~Database() { close(); }

void Database::open(const std::string& path, bool create)
{
    // Any open connection is closed first, so one Database holds at most one connection.
    close();
    // FULLMUTEX serialises use from several threads; without create, the file must already exist.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        // SQLite may return a handle even when the open fails, and it must be closed; the message
        // comes from that handle, or from the code alone when there is none.
        sqlite3_close(db);
        throw DbError("cannot open " + path + ": " + detail, code, path, detail);
    }
    db_ = db;
    path_ = path;
    // Extended codes give the finer values stored in DbError; the busy timeout waits up to 2000 ms
    // on a locked file before failing.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    try {
        // Reading the schema here makes a file that is not a database fail at open, not later.
        execScript("PRAGMA journal_mode=DELETE; PRAGMA foreign_keys=ON;");
        queryInt("select count(*) from sqlite_master");
    } catch (...) {
        // The connection is closed before rethrowing, so a failed open leaves the object closed.
        close();
        throw;
    }
}

bool Database::close()
{
    if (!db_)
        return true;
    int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) {
        // A statement is still open somewhere; close as soon as it is finalised.
        sqlite3_close_v2(db_);
    }
    // The handle is dropped either way; the return value tells whether it closed at once.
    db_ = nullptr;
    path_.clear();
    return rc == SQLITE_OK;
}

void Database::execScript(std::string_view sql)
{
    char* err = nullptr;
    // The copy supplies the NUL-terminated text that sqlite3_exec needs; every statement in the
    // script runs in order.
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg + " in \"" + text + "\"", sqlite3_extended_errcode(db_), path_, msg);
    }
}

Statement Database::prepare(std::string_view sql)
{
    if (!db_)
        throw DbError("no open database");
    return Statement(db_, sql);
}

int Database::changes() const { return sqlite3_changes(db_); }

std::int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

// Autocommit off means a transaction is open; without a connection the result is false.
bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::vector<std::string> Database::tableNames()
{
    std::vector<std::string> out;
    // Lists tables in creation order and skips SQLite's internal "sqlite_" tables; the escaped
    // underscore is matched literally, not as a wildcard.
    Statement st = prepare("select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\' order by rowid");
    while (st.step())
        out.push_back(st.getText(0));
    return out;
}

std::vector<std::string> Database::columnNames(std::string_view table)
{
    std::vector<std::string> out;
    // The table name is bound as a parameter, so it needs no quoting; an unknown table gives an
    // empty list.
    Statement st = prepare("select name from pragma_table_info(?)");
    st.bind(1, table);
    while (st.step())
        out.push_back(st.getText(0));
    return out;
}

bool Database::hasTable(std::string_view table)
{
    for (const auto& name : tableNames())
        if (iequals(name, table))
            return true;
    return false;
}

bool Database::hasColumn(std::string_view table, std::string_view column)
{
    for (const auto& name : columnNames(table))
        if (iequals(name, column))
            return true;
    return false;
}

std::string Database::columnType(std::string_view table, std::string_view column)
{
    // Returns the declared type as written, or empty when the table or column is missing.
    Statement st = prepare("select name, type from pragma_table_info(?)");
    st.bind(1, table);
    while (st.step())
        if (iequals(st.getText(0), column))
            return st.getText(1);
    return {};
}

void Database::setForeignKeys(bool on) { execScript(on ? "PRAGMA foreign_keys=ON" : "PRAGMA foreign_keys=OFF"); }

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db)
{
    // IMMEDIATE takes the write lock at the start, so a busy file fails here, after the busy
    // timeout, rather than at the first write.
    db_.execScript("BEGIN IMMEDIATE");
    active_ = true;
}

Transaction::~Transaction()
{
    if (active_) {
        try {
            // A destructor must not throw, so rollback errors are swallowed; a Transaction left
            // uncommitted, for example by an exception, undoes its work.
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!active_)
        throw DbError("commit without an active transaction");
    // If COMMIT throws, active_ stays true and the destructor rolls back.
    db_.execScript("COMMIT");
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    // Cleared first so that a failing ROLLBACK is not tried again by the destructor; the
    // inTransaction check skips ROLLBACK when SQLite has already ended the transaction itself.
    active_ = false;
    if (db_.inTransaction())
        db_.execScript("ROLLBACK");
}

}  // namespace qv::store

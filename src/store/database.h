#pragma once
// One SQLite connection with bound-parameter statements and typed reads.
// Every value that comes from a user or a file goes through bind(), never into SQL text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::store {

class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, int code = 0, std::string file = {}, std::string detail = {})
        : std::runtime_error(what), code_(code), file_(std::move(file)), detail_(std::move(detail))
    {
    }
    // SQLite's extended result code; 0 when the error did not come from SQLite.
    int code() const { return code_; }
    // The database file the failing connection had open; empty when unknown.
    const std::string& file() const { return file_; }
    // SQLite's own words for the error, without the statement; what() when there are none.
    std::string detail() const { return detail_.empty() ? what() : detail_; }

private:
    int code_;
    std::string file_;
    std::string detail_;
};

// SQL NULL as a bind argument.
struct Null {};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are 1-based, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, Null);

    template <typename... Args>
    Statement& bindAll(const Args&... args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances to the next row; false when the rows are exhausted (or the command is done).
    bool step();
    void reset();

    int columnCount() const;
    std::string columnName(int col) const;
    std::string columnDeclType(int col) const;
    // Index of a result column by name, compared without regard to case; -1 when absent.
    int columnIndex(std::string_view name) const;

    bool isNull(int col) const;
    // NULL reads as 0 or as the empty text.
    std::int64_t getInt(int col) const;
    double getDouble(int col) const;
    std::string getText(int col) const;
    std::int64_t getInt(std::string_view name) const { return getInt(requireColumn(name)); }
    std::string getText(std::string_view name) const { return getText(requireColumn(name)); }

private:
    int requireColumn(std::string_view name) const;
    [[noreturn]] void fail(const char* what) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file (create=false) or makes a new one; foreign keys are switched on and
    // the rollback journal is used, so a closed file is one whole file.
    void open(const std::string& path, bool create = false);
    // Closes the connection; returns false when SQLite could not close it cleanly.
    bool close();
    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // Runs one or more statements without parameters (schema text, pragmas).
    void execScript(std::string_view sql);

    Statement prepare(std::string_view sql);

    template <typename... Args>
    int exec(std::string_view sql, const Args&... args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        while (st.step()) {
        }
        return changes();
    }

    // First column of the first row; 0 when there is no row or the value is NULL.
    template <typename... Args>
    std::int64_t queryInt(std::string_view sql, const Args&... args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        return st.step() ? st.getInt(0) : 0;
    }

    template <typename... Args>
    bool hasRow(std::string_view sql, const Args&... args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        return st.step();
    }

    int changes() const;
    std::int64_t lastInsertRowid() const;
    bool inTransaction() const;

    // Names of the user tables, as stored.
    std::vector<std::string> tableNames();
    // Column names of a table in their order; empty when the table does not exist.
    std::vector<std::string> columnNames(std::string_view table);
    // Presence tests compare names without regard to case.
    bool hasTable(std::string_view table);
    bool hasColumn(std::string_view table, std::string_view column);
    // Declared type of a column as written in its definition ("" when unknown).
    std::string columnType(std::string_view table, std::string_view column);

    void setForeignKeys(bool on);

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

// Begin/commit/rollback as one guard: a transaction that is not committed rolls back when the
// guard goes out of scope, so a store error anywhere inside a save undoes the whole save.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Database& db_;
    bool active_ = false;
};

// SQL identifiers cannot be bound; quote the few that are built from names we know.
std::string quoteIdent(std::string_view name);

bool iequals(std::string_view a, std::string_view b);

}  // namespace qv::store

#pragma once
// A connection to one SQLite database file: the thin access layer the
// database jobs run statements through.
//
//   auto db = std::make_shared<SqliteDatabase>(path);
//   db->ExecuteNonQuery("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
//   db->ExecuteNonQuery("INSERT INTO t(name) VALUES (?)", {std::string(playerName)});
//   DataTable rows = db->ExecuteQuery("SELECT id, name FROM t WHERE id > ?", {std::int64_t{3}});
//
// Text without parameters runs every statement it holds, in order; with
// parameters it must hold exactly one statement, whose placeholders (?, ?NNN,
// :name, @name, $name) take the values in placeholder-index order. Values
// supplied that way are bound, never pasted into the SQL, so player input
// cannot change what a statement does.
//
// Every call holds the connection's own lock for the whole statement, so a
// script using the connection directly while a database job runs on it
// waits instead of interleaving. Failures raise SqliteException.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/jobs/DataTable.h"
#include "shell/jobs/DataValue.h"

struct sqlite3;

class SqliteDatabase {
public:
    // Opens the file, creating it when it does not exist.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs the statements; returns the number of rows they inserted, updated
    // or deleted (trigger work included).
    int ExecuteNonQuery(std::string_view query);
    int ExecuteNonQuery(std::string_view query, const std::vector<DataValue>& params);

    // Runs the statements; returns the rows of the last one that yields
    // columns (an empty table when none does).
    DataTable ExecuteQuery(std::string_view query);
    DataTable ExecuteQuery(std::string_view query, const std::vector<DataValue>& params);

    // Runs a script of several statements, in order, stopping at the first failure.
    void ExecuteScript(std::string_view script);

    std::int64_t LastInsertRowId() const;
    const std::string& Path() const { return path_; }

private:
    struct Outcome {
        DataTable table;
        int changes = 0;
    };
    Outcome Run(std::string_view sql, const std::vector<DataValue>* params);
    [[noreturn]] void Fail(int code, std::string_view context) const;

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::string path_;
    mutable std::mutex lock_;
    std::unique_ptr<sqlite3, Closer> db_;
};

/*
 * Runs SQL text over one SQLite connection and turns results into DataTable and DataValue. The
 * execute methods all go through Run, which takes the lock, then prepares, binds, steps and
 * finalizes the statements of the text in order. It gathers a table and a count of changed rows,
 * from which each caller keeps what it needs. Failures reported by SQLite leave as
 * SqliteException, built from the error state of the connection while the lock is still held.
 */
#include "shell/jobs/SqliteDatabase.h"

#include <sqlite3.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "shell/jobs/SqliteException.h"

namespace {

// How long a statement waits for another connection's lock on the same file.
constexpr int kBusyTimeoutMs = 2000;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Switches on the stored type before fetching, since a fetch may convert the column. NULL takes
// the default branch and becomes monostate.
DataValue ReadColumn(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(s, i)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            // The bytes are counted after the text fetch, so the count matches the UTF-8 form.
            // Passing it explicitly keeps text with embedded zero bytes whole.
            return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
            auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
            // SQLite gives a null pointer for a zero-length blob; it becomes an empty DataBlob,
            // distinct from NULL.
            return data ? DataBlob(data, data + n) : DataBlob{};
        }
        default:
            return std::monostate{};
    }
}

// `index` counts from 1, as SQLite does. SQLITE_TRANSIENT makes SQLite copy text and blobs, so
// `value` need not outlive the call.
int Bind(sqlite3_stmt* s, int index, const DataValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return sqlite3_bind_null(s, index);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return sqlite3_bind_int64(s, index, v);
            } else if constexpr (std::is_same_v<V, double>) {
                return sqlite3_bind_double(s, index, v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return sqlite3_bind_text64(s, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                // An empty vector may have a null data pointer, which would bind NULL instead of
                // an empty blob.
                if (v.empty()) return sqlite3_bind_zeroblob(s, index, 0);
                return sqlite3_bind_blob64(s, index, v.data(), v.size(), SQLITE_TRANSIENT);
            }
        },
        value);
}

// Whether the text holds a statement (not just white space and comments).
// Preparing runs nothing; a text that fails to prepare counts as one. The
// text must be terminated at `end`.
bool HoldsStatement(sqlite3* db, const char* cursor, const char* end) {
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, cursor, static_cast<int>(end - cursor) + 1, &raw, &tail);
        Statement stmt(raw);
        // A null statement with SQLITE_OK means this stretch was blank, a comment or a lone
        // semicolon, so the scan goes on from `tail`.
        if (rc != SQLITE_OK || stmt) return true;
        cursor = tail;
    }
    return false;
}

// The statement text for an error message, shortened.
std::string Excerpt(std::string_view sql) {
    constexpr std::size_t kMax = 80;
    // Counted in bytes: 80 pass unchanged, while 81 become the first 80 plus three dots.
    return sql.size() <= kMax ? std::string(sql) : std::string(sql.substr(0, kMax)) + "...";
}

}  // namespace

void SqliteDatabase::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    db_.reset(raw);  // a failed open still hands out a handle that must be closed
    if (rc != SQLITE_OK) {
        // `raw` is null only when SQLite could not allocate the handle; the code's generic text
        // then stands in.
        std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw SqliteException("cannot open database \"" + path + "\": " + message, rc);
    }
    // From here on result codes carry their detail, such as 2067 for a unique constraint instead
    // of the plain 19.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase() = default;

// Never returns. It reads the connection's latest error, so call it right after the failing call,
// with the lock held and before anything else uses the connection.
void SqliteDatabase::Fail(int code, std::string_view context) const {
    int extended = sqlite3_extended_errcode(db_.get());
    throw SqliteException(std::string(sqlite3_errmsg(db_.get())) + " in \"" + Excerpt(context) + "\"",
                          extended != SQLITE_OK ? extended : code);
}

// A null `params` allows any number of statements and leaves placeholders unbound, which SQLite
// reads as NULL; a non-null one, even if empty, demands exactly one statement. No transaction is
// opened here, so statements before a failing one have already run.
SqliteDatabase::Outcome SqliteDatabase::Run(std::string_view sql, const std::vector<DataValue>* params) {
    std::lock_guard lock(lock_);
    Outcome out;
    // A terminated copy, passed with its terminator counted: given an
    // unterminated length, SQLite copies the whole remaining text for every
    // statement, which makes a long script quadratic.
    const std::string text0(sql);
    const char* cursor = text0.c_str();
    const char* end = cursor + text0.size();
    bool ranOne = false;
    // Counted as a difference so that statements that change no rows (DDL,
    // queries) add nothing, rather than repeating the last DML's count.
    const auto changesBefore = sqlite3_total_changes64(db_.get());
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_.get(), cursor, static_cast<int>(end - cursor) + 1, &raw, &tail);
        Statement stmt(raw);
        std::string_view text(cursor, static_cast<std::size_t>(tail - cursor));
        if (rc != SQLITE_OK) Fail(rc, text);
        cursor = tail;
        if (!stmt) continue;  // only white space or a comment
        if (params) {
            // Checked before the first step, so a rejected text changes nothing. A trailing
            // comment or semicolon is accepted.
            if (HoldsStatement(db_.get(), cursor, end))
                throw SqliteException("values bind to one statement, but the text holds more: \"" + Excerpt(sql) + "\"",
                                      SQLITE_MISUSE);
            // This is the highest parameter number, not the count of placeholders: a lone ?3 wants
            // 3 values, while ?1 used twice wants 1.
            int wanted = sqlite3_bind_parameter_count(stmt.get());
            if (static_cast<std::size_t>(wanted) != params->size())
                throw SqliteException("the statement takes " + std::to_string(wanted) + " values, " +
                                          std::to_string(params->size()) + " given: \"" + Excerpt(text) + "\"",
                                      SQLITE_RANGE);
            for (int i = 0; i < wanted; ++i)
                if (int brc = Bind(stmt.get(), i + 1, (*params)[static_cast<std::size_t>(i)]); brc != SQLITE_OK)
                    Fail(brc, text);
        }
        ranOne = true;
        const int columns = sqlite3_column_count(stmt.get());
        DataTable table;
        if (columns > 0) {
            std::vector<std::string> names;
            names.reserve(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                const char* name = sqlite3_column_name(stmt.get(), i);
                names.emplace_back(name ? name : "");
            }
            table = DataTable(std::move(names));
        }
        for (;;) {
            rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE) break;
            // A failure midway discards the rows read so far; callers never get a partial table.
            if (rc != SQLITE_ROW) Fail(rc, text);
            std::vector<DataValue> values;
            values.reserve(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) values.push_back(ReadColumn(stmt.get(), i));
            table.AddRow(std::move(values));
        }
        // The last statement with columns wins. A query without rows still yields its column
        // names, and a later statement without columns leaves the table alone.
        if (columns > 0) out.table = std::move(table);
    }
    // If the connection's running total goes from 10 to 13, the result is 3, summed over all
    // statements of the text.
    out.changes = static_cast<int>(sqlite3_total_changes64(db_.get()) - changesBefore);
    if (params && !ranOne)
        throw SqliteException("values given, but the text holds no statement", SQLITE_MISUSE);
    return out;
}

int SqliteDatabase::ExecuteNonQuery(std::string_view query) { return Run(query, nullptr).changes; }

int SqliteDatabase::ExecuteNonQuery(std::string_view query, const std::vector<DataValue>& params) {
    return Run(query, &params).changes;
}

// The table stays default-constructed when no statement returned columns.
DataTable SqliteDatabase::ExecuteQuery(std::string_view query) { return std::move(Run(query, nullptr).table); }

DataTable SqliteDatabase::ExecuteQuery(std::string_view query, const std::vector<DataValue>& params) {
    return std::move(Run(query, &params).table);
}

void SqliteDatabase::ExecuteScript(std::string_view script) { Run(script, nullptr); }

// Takes the lock separately from Run, so the answer belongs to the connection's latest insert,
// whichever thread made it.
std::int64_t SqliteDatabase::LastInsertRowId() const {
    std::lock_guard lock(lock_);
    return sqlite3_last_insert_rowid(db_.get());
}

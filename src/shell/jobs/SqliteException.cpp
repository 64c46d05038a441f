/*
 * Composes what() once, at construction, from the message, the code and sqlite3_errstr.
 */
#include "shell/jobs/SqliteException.h"

#include <sqlite3.h>

#include <utility>

namespace {

std::string Describe(const std::string& message, int code) {
    return message + " (SQLite error " + std::to_string(code) + ": " + sqlite3_errstr(code) + ")";
}

}  // namespace

// The base is initialised before message_, so Describe reads the text before it is moved away.
SqliteException::SqliteException(std::string message, int code)
    : std::runtime_error(Describe(message, code)), message_(std::move(message)), code_(code) {}

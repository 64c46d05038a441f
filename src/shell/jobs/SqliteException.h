#pragma once
// A statement or connection that SQLite refused. what() reads
// "<SQLite's message> (SQLite error <code>: <meaning of the code>)";
// Message() and Code() give the parts (Code() is the extended result code).
#include <stdexcept>
#include <string>

class SqliteException : public std::runtime_error {
public:
    SqliteException(std::string message, int code);

    const std::string& Message() const { return message_; }
    int Code() const { return code_; }

private:
    std::string message_;
    int code_;
};

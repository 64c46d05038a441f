#pragma once
// Texts of an exception and each nested one it wraps, joined by
// "; caused by: ". C++ keeps no stack trace in an exception.
//   ExceptionText:    for logs: each message behind the exception's own
//                     class name ("SqliteException: no such table: t"); a
//                     standard library exception shows its message alone,
//                     since its C++ type name means nothing to a game team.
//   ExceptionMessage: for players and scripts: the messages alone.
#include <exception>
#include <string>

std::string ExceptionText(const std::exception_ptr& e);
std::string ExceptionMessage(const std::exception_ptr& e);

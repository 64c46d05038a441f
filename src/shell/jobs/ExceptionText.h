#pragma once
// The full text an exception carries: its dynamic type and message, then each
// nested exception it wraps ("std::runtime_error: disk full; caused by: ...").
// C++ keeps no stack trace in an exception, so this is all there is to log.
#include <exception>
#include <string>

std::string ExceptionText(const std::exception_ptr& e);

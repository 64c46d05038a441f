#pragma once
// A script error seen from the host: the Lua message and the traceback taken
// where the error was raised.
#include <stdexcept>
#include <string>

namespace bindings {

class LuaException : public std::runtime_error {
public:
    LuaException(std::string message, std::string traceback = {});

    const std::string& Message() const { return message_; }
    const std::string& Traceback() const { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace bindings

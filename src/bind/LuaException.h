#pragma once
// A script error seen from the host: the Lua message and the traceback taken
// where the error was raised.
#include <stdexcept>
#include <string>

namespace bindings {

class LuaException : public std::runtime_error {
public:
    // Whether the message already says where in the scripts it arose (Lua's
    // own errors do); when it does not, raising it again as a Lua error from
    // a bound function prefixes the calling script line.
    enum class Place { Unnamed, InMessage };

    LuaException(std::string message, std::string traceback = {}, Place place = Place::Unnamed);

    const std::string& Message() const { return message_; }
    const std::string& Traceback() const { return traceback_; }
    bool NamesItsPlace() const { return place_ == Place::InMessage; }

private:
    std::string message_;
    std::string traceback_;
    Place place_;
};

}  // namespace bindings

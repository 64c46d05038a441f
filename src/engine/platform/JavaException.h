#pragma once
// A Java exception that crossed the bridge: the Java class name and its message.
#include <stdexcept>
#include <string>

namespace engine {

class JavaException : public std::runtime_error {
public:
    JavaException(std::string className, std::string message)
        : std::runtime_error(className + ": " + message),
          className_(std::move(className)),
          message_(std::move(message)) {}

    // "java.io.FileNotFoundException"
    const std::string& ClassName() const { return className_; }
    const std::string& Message() const { return message_; }

private:
    std::string className_;
    std::string message_;
};

}  // namespace engine

/*
 * Builds the text for what() as message, newline and traceback, or the message alone when there is
 * no traceback.
 */
#include "bind/LuaException.h"

namespace bindings {

namespace {
std::string Compose(const std::string& message, const std::string& traceback) {
    return traceback.empty() ? message : message + "\n" + traceback;
}
}  // namespace

// The base class is built first, so Compose reads both strings before the members take them over.
LuaException::LuaException(std::string message, std::string traceback, Place place)
    : std::runtime_error(Compose(message, traceback)),
      message_(std::move(message)),
      traceback_(std::move(traceback)),
      place_(place) {}

}  // namespace bindings

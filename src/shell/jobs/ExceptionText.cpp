/*
 * Rethrows a stored exception to read its message, then follows nested exceptions recursively,
 * appending to one string. Both entry points return an empty text for a null pointer and differ
 * only in whether class names are added.
 */
#include "shell/jobs/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter; a name it cannot decode is
    // returned as given.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

// Our own exception classes keep their name; the standard library's do not.
bool IsLibraryType(const std::string& name) {
    return name.starts_with("std::") || name.starts_with("__gnu_cxx::") || name.starts_with("abi::");
}

// The class name without its namespaces ("net::TcpError" -> "TcpError").
std::string ShortName(const std::string& name) {
    std::size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

void Describe(const std::exception_ptr& e, std::string& out, int depth, bool withTypes) {
    if (depth > 0) out += "; caused by: ";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        if (withTypes) {
            const std::string type = Demangle(typeid(ex).name());
            if (!IsLibraryType(type)) out += ShortName(type) + ": ";
        }
        out += ex.what();
        // Depth starts at 0, so a chain yields at most 17 messages and a longer one is cut off.
        if (depth < 16) {
            // A nested_exception may hold nothing, and rethrowing a null pointer is undefined.
            if (auto* nested = dynamic_cast<const std::nested_exception*>(&ex); nested && nested->nested_ptr())
                Describe(nested->nested_ptr(), out, depth + 1, withTypes);
        }
    } catch (...) {
        // A thrown value outside std::exception has no message, so its type is named in both
        // modes.
        const std::type_info* type = abi::__cxa_current_exception_type();
        out += type ? "exception of type " + Demangle(type->name()) : std::string("unknown exception");
    }
}

}  // namespace

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return {};
    std::string out;
    Describe(e, out, 0, true);
    return out;
}

std::string ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return {};
    std::string out;
    Describe(e, out, 0, false);
    return out;
}

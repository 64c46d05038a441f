#include "shell/jobs/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

void Describe(const std::exception_ptr& e, std::string& out, int depth) {
    if (depth > 0) out += "; caused by: ";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        out += Demangle(typeid(ex).name());
        out += ": ";
        out += ex.what();
        if (depth < 16) {
            if (auto* nested = dynamic_cast<const std::nested_exception*>(&ex); nested && nested->nested_ptr())
                Describe(nested->nested_ptr(), out, depth + 1);
        }
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        out += type ? Demangle(type->name()) : std::string("unknown exception");
    }
}

}  // namespace

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return {};
    std::string out;
    Describe(e, out, 0);
    return out;
}

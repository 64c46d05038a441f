#include "engine/platform/NativeStack.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// "ns::f(std::string const&) const" -> "ns::f": the file and line already tell
// overloads apart, and the parameter lists of library types are long.
std::string WithoutParameters(std::string name) {
    std::size_t close = name.rfind(')');
    if (close == std::string::npos) return name;
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (name[i] == ')') ++depth;
        else if (name[i] == '(' && --depth == 0) {
            if (i > 0) name.resize(i);
            break;
        }
    }
    return name;
}

std::string_view BaseName(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One libdw session over this process's modules, shared by every thread and
// refreshed when an address falls outside the modules it knows (a library
// loaded later).
class Symbolizer {
public:
    ~Symbolizer() {
        if (dwfl_) dwfl_end(dwfl_);
    }

    struct Frame {
        std::string function;  // demangled; empty when unknown
        std::string text;      // the line for the trace
    };

    std::vector<Frame> Describe(std::span<void* const> pcs) {
        std::lock_guard lock(mutex_);
        if (!dwfl_ && !Report()) return {};
        std::vector<Frame> frames;
        frames.reserve(pcs.size());
        for (std::size_t i = 0; i < pcs.size(); ++i) {
            // A return address points after the call: look up the call itself.
            auto pc = reinterpret_cast<Dwarf_Addr>(pcs[i]);
            if (i > 0 && pc > 0) --pc;
            frames.push_back(Describe(pc));
        }
        return frames;
    }

private:
    bool Report() {
        if (!dwfl_) dwfl_ = dwfl_begin(&callbacks_);
        if (!dwfl_) return false;
        dwfl_report_begin(dwfl_);
        bool ok = dwfl_linux_proc_report(dwfl_, getpid()) == 0;
        dwfl_report_end(dwfl_, nullptr, nullptr);
        return ok;
    }

    Frame Describe(Dwarf_Addr pc) {
        Dwfl_Module* module = dwfl_addrmodule(dwfl_, pc);
        if (!module && Report()) module = dwfl_addrmodule(dwfl_, pc);
        Frame f;
        if (!module) {
            f.text = "?";
            return f;
        }
        Dwarf_Addr base = 0;
        const char* moduleName = dwfl_module_info(module, nullptr, &base, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (const char* symbol = dwfl_module_addrname(module, pc)) f.function = WithoutParameters(Demangle(symbol));
        std::string where;
        if (Dwfl_Line* line = dwfl_module_getsrc(module, pc)) {
            int lineNo = 0;
            if (const char* file = dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr); file && lineNo > 0)
                where = std::string(BaseName(file)) + ":" + std::to_string(lineNo);
        }
        if (where.empty()) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(pc - base));
            where = std::string(BaseName(moduleName ? moduleName : "?")) + offset;
        }
        f.text = (f.function.empty() ? std::string("?") : f.function) + " (" + where + ")";
        return f;
    }

    std::mutex mutex_;
    char* debugInfoPath_ = nullptr;
    Dwfl_Callbacks callbacks_{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debugInfoPath_};
    Dwfl* dwfl_ = nullptr;
};

Symbolizer& symbolizer() {
    static Symbolizer s;  // one per process, like the modules it describes
    return s;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Frames that belong to getting here, not to the code that logged.
bool IsOwnFrame(std::string_view function) {
    return StartsWith(function, "engine::Log::") || StartsWith(function, "engine::NativeStack::") ||
           StartsWith(function, "engine::(anonymous namespace)::Symbolizer");
}

// Where the program's own stack ends: below these are the C library's start-up frames.
bool IsBottom(std::string_view function) {
    return function == "main" || function == "start_thread" || StartsWith(function, "clone");
}

}  // namespace

std::string NativeStack::Capture() {
    void* pcs[kMaxFrames];
    const int n = backtrace(pcs, kMaxFrames);
    if (n <= 0) return {};
    const std::vector<Symbolizer::Frame> frames = symbolizer().Describe(std::span<void* const>(pcs, std::size_t(n)));
    std::size_t first = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (IsOwnFrame(frames[i].function)) first = i + 1;
    std::string text;
    for (std::size_t i = first; i < frames.size(); ++i) {
        text += '\t';
        text += frames[i].text;
        text += '\n';
        if (IsBottom(frames[i].function)) break;
    }
    return text;
}

void NativeStack::InstallInLog() { Log::SetStackTraceProvider(&NativeStack::Capture); }

}  // namespace engine

#pragma once
// The host's own call stack as text, for log entries and crash reports: one
// frame per line, innermost first, "\tFunction (File.cpp:42)", or the module
// and offset where no symbol is known. No addresses: the same call site gives
// the same text in every run, so reports can be grouped by it.
//
// Frame addresses come from the unwinder (backtrace); names, files and lines
// from the binaries' symbol tables and DWARF through libdw.
#include <span>
#include <string>

namespace engine {

class NativeStack {
public:
    static constexpr int kMaxFrames = 48;

    // The calling thread's stack, starting at the caller of the engine log
    // when called from inside it (the log's own frames are left out), else at
    // the caller of Capture. Any thread.
    static std::string Capture();
    // Makes Capture the log's stack trace for errors logged without one.
    static void InstallInLog();
};

}  // namespace engine

// Stack traces on log entries: the host's own stack for host errors, the
// script traceback for script errors, and the worker-thread mark.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/NativeStack.h"
#include "testkit/LogCapture.h"

namespace {

using engine::Log;
using engine::LogType;

// The provider is shared through Log's static functions, so each test installs it on construction
// and removes it on destruction, leaving none behind for later tests. The log member is built
// before the constructor's body runs, so capturing starts before the provider is installed.
class LogStackTrace : public ::testing::Test {
protected:
    LogStackTrace() { engine::NativeStack::InstallInLog(); }
    ~LogStackTrace() override { Log::SetStackTraceProvider(nullptr); }
    testkit::LogCapture log;

    // Call this only after something was logged, since back() needs at least one entry.
    std::string LastTrace() const { return log.Entries().back().stackTrace; }
};

// Both Report functions must keep a frame of their own, because the test looks for their names in
// the trace. Inlining or a tail jump would remove that frame.
[[gnu::noinline]] void ReportFromTheBridge(const std::string& message) {
    Log::Error(message);
    asm volatile("");  // keeps the call from becoming a tail jump
}
[[gnu::noinline]] void ReportFromTheLoader(const std::string& message) {
    Log::Error(message);
    asm volatile("");
}

TEST_F(LogStackTrace, HostErrorsCarryTheirCallersStackWithoutTheLogsOwnFrames) {
    std::string traces[2];
    // The loop makes both calls come from one call site. Written out as two statements they would
    // have different line numbers and return addresses, and the traces could not be equal.
    for (const char* message : {"first", "second, other text"}) {
        ReportFromTheBridge(message);
        // "second, other text" starts with 's' and lands in traces[1]; "first" lands in traces[0].
        traces[message[0] == 's'] = LastTrace();
    }
    const std::string& first = traces[0];
    const std::string& again = traces[1];
    // Reuses the text "first", so a different trace can only come from the different place.
    ReportFromTheLoader("first");
    const std::string elsewhere = LastTrace();

    // Innermost first: the function that logged, with its file and line.
    EXPECT_EQ(first.rfind("\t(anonymous namespace)::ReportFromTheBridge (LogStackTraceTest.cpp:", 0), 0u) << first;
    EXPECT_NE(first.find("LogStackTraceTest.cpp:"), std::string::npos) << first;
    EXPECT_NE(first.find("HostErrorsCarryTheirCallersStack"), std::string::npos) << first;
    EXPECT_EQ(first.find("engine::Log::"), std::string::npos) << first;
    EXPECT_EQ(first.find("NativeStack"), std::string::npos) << first;
    // No absolute addresses: a hexadecimal number only as an offset into a module.
    for (std::size_t at = first.find("0x"); at != std::string::npos; at = first.find("0x", at + 2))
        EXPECT_EQ(first[at - 1], '+') << "an address at " << at << ": " << first;
    // Same place, same text; another place, another text.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, elsewhere);
    EXPECT_NE(elsewhere.find("ReportFromTheLoader"), std::string::npos) << elsewhere;
}

TEST_F(LogStackTrace, OnlyErrorsAndExceptionsGetOne) {
    Log::Info("plain");
    Log::Warning("warned");
    Log::Exception("thrown");
    Log::Error("logged");
    // A trace passed in by the caller is kept as it is, even for an error, and no captured stack
    // replaces or extends it.
    Log::Write(LogType::Error, "with its own", "given trace");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].stackTrace, "");
    EXPECT_EQ(entries[1].stackTrace, "");
    EXPECT_NE(entries[2].stackTrace, "");
    EXPECT_NE(entries[3].stackTrace, "");
    EXPECT_EQ(entries[4].stackTrace, "given trace");
}

TEST_F(LogStackTrace, ScriptErrorTextIsSplitIntoMessageAndTraceback) {
    // The split falls at the line break before "stack traceback:", and that break ends up in
    // neither part. The trace must equal the traceback exactly, so no host frames are added, and
    // two different messages with one traceback get equal traces.
    const std::string traceback = "stack traceback:\n\t[C]: in function 'error'\n\tui.lua:3: in function 'Update'";
    Log::Exception("Panel.Update on 'Root': ui.lua:3: boom\n" + traceback);
    Log::Exception("Panel.Update on 'Root': ui.lua:3: other text\n" + traceback);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Panel.Update on 'Root': ui.lua:3: boom");
    EXPECT_EQ(entries[0].stackTrace, traceback);
    EXPECT_EQ(entries[0].stackTrace, entries[1].stackTrace);
}

TEST_F(LogStackTrace, EntriesFromOtherThreadsAreMarked) {
    Log::Error("main");
    // Joining before the entries are read guarantees that the worker's entry is there and comes
    // second.
    std::thread([] { Log::Error("worker"); }).join();
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].workerThread);
    EXPECT_TRUE(entries[1].workerThread);
    EXPECT_NE(entries[1].stackTrace, "") << "a worker's stack is captured too";
    EXPECT_TRUE(Log::IsMainThread());
}

}  // namespace

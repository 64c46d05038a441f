// Crash reports: what is reported, how often, in which order, and what the
// endpoint receives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

#include "CrashServer.h"
#include "PlatformFixture.h"
#include "ReportReceiver.h"
#include "shell/platform/CrashLogger.h"

namespace {

using engine::Log;

class CrashLoggerTest : public PlatformFixture {
protected:
    // The receiver member is built before this body runs, so it is already listening and its port
    // is known. The address goes in after Reset and before a logger is added, because a logger
    // added while it is empty takes it from the host setting.
    CrashLoggerTest() {
        CrashLogger::Reset();
        CrashLogger::_server = receiver.Url();
    }
    ~CrashLoggerTest() override {
        CrashLogger::Reset();
        Log::SetStackTraceProvider(nullptr);
    }

    CrashLogger* AddLogger() { return gameObject->AddComponent<CrashLogger>(); }

    // Steps frames (giving the loopback server real time) until `done` holds.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Both conditions are needed. While the last post is in flight the queue is already empty, and
    // between two posts nothing is in flight although a report still waits.
    bool PostsSettle(CrashLogger& logger) {
        return RunUntil([&] { return !logger._IsPosting() && logger.QueuedReports() == 0; });
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& p : receiver.Posts()) out.push_back(nlohmann::json::parse(p.body).at("error"));
        return out;
    }

    ReportReceiver receiver;
};

// Kept out of line so that it has its own frame in the stack trace, where a test looks for it by
// name.
[[gnu::noinline]] void FailInTheLoader(const std::string& message) {
    Log::Error(message);
    // Keeps the call above from becoming a tail call, which would take this function's frame off
    // the stack before the trace is made.
    asm volatile("");
}

TEST_F(CrashLoggerTest, PostsTheFiveMembersInOrderWithFieldsReadWhenThePostStarts) {
    CrashLogger* logger = AddLogger();
    EXPECT_EQ(CrashLogger::instance, logger);
    FailInTheLoader("bundle ui.unity3d not loaded");
    // Set after the error, before the first frame starts the post.
    CrashLogger::sUserID = "42";
    CrashLogger::sServerID = "7";
    CrashLogger::sVersion = "1.0.3";
    ASSERT_TRUE(PostsSettle(*logger));

    const auto posts = receiver.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].contentType, "application/json; charset=utf-8");
    // ordered_json keeps the members as sent. The plain json type sorts its keys, so the list
    // below would come out as error, game, server, userid, version whatever order was sent.
    const auto body = nlohmann::ordered_json::parse(posts[0].body);
    std::vector<std::string> keys;
    for (const auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"game", "version", "error", "server", "userid"}));
    EXPECT_EQ(body["game"], "com.velkaro.stillrook");
    EXPECT_EQ(body["version"], "1.0.3");
    EXPECT_EQ(body["server"], "7");
    EXPECT_EQ(body["userid"], "42");
    const std::string error = body["error"];
    EXPECT_EQ(error.rfind("Error: bundle ui.unity3d not loaded\n\t", 0), 0u) << error;
    EXPECT_NE(error.find("FailInTheLoader (test_CrashLogger.cpp:"), std::string::npos) << error;
    EXPECT_EQ(log.Count(engine::LogType::Info, "crash log post ok:saved"), 1);
}

TEST_F(CrashLoggerTest, OneReportPerStackTraceButEveryAddLog) {
    CrashLogger* logger = AddLogger();
    // Both calls come from the same place and have the same trace, so "second" is dropped.
    // Exceptions are compared by the trace they are given, which drops "thrown again". With
    // "elsewhere" and the two AddLog calls, five reports remain: first, elsewhere, thrown, custom,
    // custom.
    for (const char* message : {"first", "second"}) FailInTheLoader(message);  // one place
    Log::Error("elsewhere");
    Log::Exception("thrown", "given trace");
    Log::Exception("thrown again", "given trace");
    Log::Warning("not reported");
    Log::Info("not reported either");
    // The worker's error is not among the five: an error logged on another thread is left out. The
    // join makes sure it is logged before the AddLog calls.
    std::thread([] { Log::Error("on a worker"); }).join();
    logger->AddLog("custom");
    logger->AddLog("custom");
    ASSERT_TRUE(PostsSettle(*logger));
    RunFrames(3);  // the result lines would queue more if they counted

    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0].rfind("Error: first\n", 0), 0u);
    EXPECT_EQ(errors[1].rfind("Error: elsewhere\n", 0), 0u);
    EXPECT_EQ(errors[2], "Exception: thrown\ngiven trace");
    EXPECT_EQ(errors[3], "custom");
    EXPECT_EQ(errors[4], "custom");
    EXPECT_EQ(log.Count(engine::LogType::Info, "crash log post ok:"), 5);
}

TEST_F(CrashLoggerTest, OnePostInFlightTheNextStartsTheFrameAfterItFinished) {
    CrashLogger* logger = AddLogger();
    receiver.Hold();
    logger->AddLog("one");
    RunFrames(1);
    // The receiver stores a post before it waits for Release, so the post can be seen here while
    // its answer is still held back.
    ASSERT_TRUE(RunUntil([&] { return receiver.Posts().size() == 1; }));
    logger->AddLog("two");
    RunFrames(5);
    EXPECT_TRUE(logger->_IsPosting());
    EXPECT_EQ(logger->QueuedReports(), 1u);
    EXPECT_EQ(receiver.Posts().size(), 1u);

    receiver.Release();
    // RunUntil stops after the frame in which the first post ended, before another can start.
    ASSERT_TRUE(RunUntil([&] { return !logger->_IsPosting(); }));
    EXPECT_EQ(logger->QueuedReports(), 1u) << "the next post waits for the next frame";
    RunFrames(1);
    // A report leaves the queue when its post starts, so 0 here does not mean that "two" has
    // arrived.
    EXPECT_EQ(logger->QueuedReports(), 0u);
    ASSERT_TRUE(PostsSettle(*logger));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(CrashLoggerTest, FailedPostsAreLoggedAndNotRetried) {
    CrashLogger* logger = AddLogger();
    receiver.AnswerStatus(500);
    logger->AddLog("one");
    ASSERT_TRUE(PostsSettle(*logger));
    EXPECT_EQ(log.Count(engine::LogType::Info, "crash log post error:"), 1);

    // Nobody listening: a connection error, then the queue moves on.
    CrashLogger::_server.clear();
    // No frame runs between these three AddLog calls, yet each report goes to the address that was
    // set when it was added: none, a refusing port, the receiver. The user, server and version
    // fields are read later, when the post starts.
    logger->AddLog("no host");
    CrashLogger::_server = "http://127.0.0.1:1/updatyen/zs/saverror2.php";
    logger->AddLog("refused");
    receiver.AnswerStatus(200);
    CrashLogger::_server = receiver.Url();
    logger->AddLog("two");
    ASSERT_TRUE(PostsSettle(*logger));
    RunFrames(3);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(log.Count(engine::LogType::Info, "crash log post error:no crash-report host (setting crashReportHost)"), 1);
    // The 500 answer, the empty address and the refused connection make three. They are logged as
    // Info, since an Error line would itself be reported and queue another post.
    EXPECT_EQ(log.Count(engine::LogType::Info, "crash log post error:"), 3);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(CrashLoggerTest, TokensAdvertisingIdsAndSecretSettingsAreMaskedInReports) {
    PushMessageManager::Token = "push-registration-token-1";
    PlatformUtilsSharp::Adid = "ad-id-0000-1111";
    env->GetSettings().Set("attributionDevKey", "dev-key-abcdef");
    env->GetSettings().MarkSecret("attributionDevKey");
    CrashLogger* logger = AddLogger();
    logger->AddLog("push-registration-token-1 / ad-id-0000-1111 / dev-key-abcdef twice dev-key-abcdef");
    ASSERT_TRUE(PostsSettle(*logger));
    ASSERT_EQ(receiver.Posts().size(), 1u);
    const std::string body = receiver.Posts()[0].body;
    for (const char* secret : {"push-registration-token-1", "ad-id-0000-1111", "dev-key-abcdef"})
        EXPECT_EQ(body.find(secret), std::string::npos) << secret;
    EXPECT_EQ(Errors()[0], "<secret> / <secret> / <secret> twice <secret>");
}

TEST_F(CrashLoggerTest, EndpointIsMadeFromTheHostSetting) {
    struct Case {
        const char* host;
        const char* url;
    } cases[] = {
        {"crash.example", "http://crash.example:20080/updatyen/zs/saverror2.php"},
        {"10.0.0.2", "http://10.0.0.2:20080/updatyen/zs/saverror2.php"},
        {"127.0.0.1:4711", "http://127.0.0.1:4711/updatyen/zs/saverror2.php"},
        {"", ""},
    };
    // A host without a port gets 20080, one with a port keeps it, and an empty host gives an empty
    // address, which a post reports as a missing host.
    for (const Case& c : cases) EXPECT_EQ(CrashLogger::EndpointFor(c.host), c.url) << c.host;

    CrashLogger::_server.clear();
    env->GetSettings().Set(CrashLogger::HostSetting, "crash.example");
    AddLogger();
    EXPECT_EQ(CrashLogger::_server, "http://crash.example:20080/updatyen/zs/saverror2.php");
}

TEST_F(CrashLoggerTest, DestroyedLoggerIsNoLongerTold) {
    CrashLogger* logger = AddLogger();
    world.Destroy(logger);
    RunFrames(1);
    EXPECT_EQ(CrashLogger::instance, nullptr);
    Log::Error("after the logger");  // would reach a freed component
    RunFrames(2);
    EXPECT_TRUE(receiver.Posts().empty());
}

// The dev server end to end: the reports arrive, one summary line each, and
// the JSON-lines file holds them as sent.
TEST_F(CrashLoggerTest, DevServerKeepsEachReportAsOneJsonLine) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    CrashServerOptions options;
    options.port = 0;
    options.out = dataDir / "reports.jsonl";
    options.log = [&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    };
    // Declared after the lines and the mutex its log callback uses, so it is destroyed before
    // them.
    CrashServer server(options);
    server.Start();
    env->GetSettings().Set(CrashLogger::HostSetting, "127.0.0.1:" + std::to_string(server.Port()));
    CrashLogger::_server.clear();
    CrashLogger* logger = AddLogger();
    CrashLogger::sUserID = "42";
    FailInTheLoader("first failure");
    logger->AddLog("second\nwith more lines");
    ASSERT_TRUE(PostsSettle(*logger));
    ASSERT_TRUE(RunUntil([&] { return server.Reports() == 2; }));
    // Stopped before the file and the lines are read, so that no report is still being written.
    server.Stop();

    std::istringstream file(testkit::ReadFile(options.out));
    std::vector<nlohmann::json> kept;
    // The newline inside the second error is escaped in JSON, so that report still takes one line.
    // Its summary below shows just the part before the newline.
    for (std::string line; std::getline(file, line);) kept.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["userid"], "42");
    EXPECT_EQ(kept[1]["error"], "second\nwith more lines");
    std::lock_guard lock(linesMutex);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "crash report: game=com.velkaro.stillrook version= server=-1 userid=42 error=Error: first failure",
                         "crash report: game=com.velkaro.stillrook version= server=-1 userid=42 error=second"}));
}

TEST(CrashServerOptions, ParsesItsFlags) {
    auto ok = CrashServerOptions::Parse({"--port", "0", "--out", "x.jsonl", "--host", "::1"});
    ASSERT_TRUE(std::holds_alternative<CrashServerOptions>(ok));
    EXPECT_EQ(std::get<CrashServerOptions>(ok).port, 0);
    EXPECT_EQ(std::get<CrashServerOptions>(ok).out, "x.jsonl");
    // Each list fails in its own way: a port that is no number, one above 65535, a flag without
    // its value, an unknown flag. Parse then returns a string in place of the options.
    for (auto args : std::vector<std::vector<std::string>>{{"--port", "x"}, {"--port", "70000"}, {"--out"}, {"--what"}})
        EXPECT_TRUE(std::holds_alternative<std::string>(CrashServerOptions::Parse(args))) << args[0];
}

}  // namespace

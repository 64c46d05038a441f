/*
 * Exercises the HTTP client end to end against a loopback server that runs on its own thread. A
 * request is configured, sent with the world, and then progresses while frames are stepped, with
 * its download handler called on the main thread. The cases cover results and headers, chunk
 * delivery and back-pressure, refusal by the handler, abort, a missing network, time limits and
 * header checks. Waiting goes through a bounded loop, so a request that never ends fails the test
 * instead of hanging it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testkit/EngineFixture.h"
#include "TestHttpServer.h"
#include "engine/core/Routine.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/io/Environment.h"
#include "engine/io/Settings.h"
#include "engine/net/Reachability.h"
#include "testkit/TempDir.h"

using namespace engine;

namespace {

class HttpRequestTest : public testkit::EngineFixture {
protected:
    // Steps frames (sleeping a little, so the I/O thread gets on) until the
    // request is done or the time is up.
    bool RunUntilDone(const std::shared_ptr<HttpRequest>& r, std::chrono::seconds limit = std::chrono::seconds(10)) {
        // The steady clock keeps the limit independent of changes to the system time.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!r->IsDone() && std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks again instead of assuming success: false means the limit passed first, and callers
        // stop on it with ASSERT_TRUE.
        return r->IsDone();
    }
    // As a member of the derived class it is destroyed before the fixture base with its world. Its
    // destructor also releases handlers still held in /stall or /silent.
    nettest::TestHttpServer server;
};

// Records what a download handler is told, and on which thread.
class RecordingHandler : public DownloadHandler {
public:
    // The handler refuses once refuseAfter bytes have arrived. The default SIZE_MAX in practice
    // means it accepts everything, while 1 refuses at the first chunk that holds data.
    explicit RecordingHandler(std::size_t buffer, std::size_t refuseAfter = SIZE_MAX)
        : DownloadHandler(buffer), refuseAfter_(refuseAfter) {}
    void ReceiveContentLength(std::uint64_t n) override {
        events.push_back("length");
        length = n;
        onMain = onMain && std::this_thread::get_id() == main_;
    }
    bool ReceiveData(std::span<const std::uint8_t> data) override {
        // A run of data calls is recorded as one entry, so the expected event list does not depend
        // on how the body was split.
        if (events.empty() || events.back() != "data") events.push_back("data");
        largestChunk = std::max(largestChunk, data.size());
        // The running count is also the position in the body, so a lost, repeated or reordered
        // chunk shows up as a pattern mismatch.
        for (std::uint8_t b : data) patternOk = patternOk && b == nettest::PatternByte(received++);
        onMain = onMain && std::this_thread::get_id() == main_;
        return received < refuseAfter_;
    }
    void CompleteContent() override { events.push_back("complete"); }

    std::vector<std::string> events;
    std::uint64_t length = 0;
    std::size_t received = 0, largestChunk = 0;
    bool patternOk = true, onMain = true;

private:
    std::size_t refuseAfter_;
    // Taken at construction, so the handler has to be created on the thread that steps the frames.
    std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(HttpRequestTest, AnswersGiveResultCodeHeadersAndBody) {
    struct Case {
        const char* name;
        std::shared_ptr<HttpRequest> request;
        HttpResult result;
        long code;
        std::string body;
    };
    // Built ahead of the table because its header must be set before the request is sent.
    auto post = HttpRequest::Post(server.Url("/echo"), "a=1&b=2");
    post->SetRequestHeader("X-Echo", "echoed");
    const Case cases[] = {
        {"get", HttpRequest::Get(server.Url("/text")), HttpResult::Success, 200, "hello world"},
        {"post", post, HttpResult::Success, 200, "a=1&b=2"},
        {"not found", HttpRequest::Get(server.Url("/missing")), HttpResult::ProtocolError, 404, "not here"},
        {"refused port", HttpRequest::Get("http://127.0.0.1:1/x"), HttpResult::ConnectionError, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are sent one at a time here; building the table only created them.
        c.request->Send(world);
        ASSERT_TRUE(RunUntilDone(c.request));
        EXPECT_EQ(c.request->Result(), c.result);
        EXPECT_EQ(c.request->ResponseCode(), c.code);
        EXPECT_EQ(c.request->Text(), c.body);
        // Error text must be present exactly when the result is not Success. A 404 therefore has
        // error text and still keeps its code and body, while a refused connection has code 0 and
        // no body.
        EXPECT_EQ(c.request->Error().empty(), c.result == HttpResult::Success) << c.request->Error();
    }
    // The server sends X-Test, so this also shows that header lookup ignores case.
    EXPECT_EQ(cases[0].request->GetResponseHeader("x-test"), "yes");
    EXPECT_EQ(cases[1].request->GetResponseHeader("X-Echo"), "echoed");
    EXPECT_FALSE(cases[0].request->GetResponseHeader("X-None").has_value());
    EXPECT_NE(cases[2].request->Error().find("404"), std::string::npos);
}

TEST_F(HttpRequestTest, HandlerGetsLengthThenBoundedChunksThenCompletionOnTheMainThread) {
    // 3145745 bytes, which is 48 full buffers of 64 KiB and 17 bytes more, so the body does not
    // end on a buffer boundary.
    constexpr std::size_t kBody = 3 * 1024 * 1024 + 17;
    auto handler = std::make_shared<RecordingHandler>(64 * 1024);
    auto r = HttpRequest::Get(server.Url("/bytes?n=" + std::to_string(kBody)));
    r->SetDownloadHandler(handler);
    r->Send(world);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Result(), HttpResult::Success);
    EXPECT_EQ(handler->events, (std::vector<std::string>{"length", "data", "complete"}));
    EXPECT_EQ(handler->length, kBody);
    EXPECT_EQ(handler->received, kBody);
    EXPECT_TRUE(handler->patternOk);
    // The size given to the handler is an upper bound for each chunk, however much has queued up
    // between frames.
    EXPECT_LE(handler->largestChunk, 64u * 1024);
    EXPECT_TRUE(handler->onMain);
}

TEST_F(HttpRequestTest, MainThreadLaggingBehindPausesTheTransferWithoutLosingBytes) {
    // More than the client queues for a slow main thread, so the transfer
    // must pause and resume.
    const std::size_t body = HttpClient::kMaxQueuedBytes + 8 * 1024 * 1024;
    auto handler = std::make_shared<RecordingHandler>(1024 * 1024);
    auto r = HttpRequest::Get(server.Url("/bytes?n=" + std::to_string(body)));
    r->SetDownloadHandler(handler);
    r->SetStallTimeout(std::chrono::milliseconds(300));  // a pause of our own is no stall
    r->Send(world);
    // Longer than the 300 ms stall limit, so a stall clock that kept running during the client's
    // own pause would end the request here.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // no frames meanwhile
    ASSERT_TRUE(RunUntilDone(r, std::chrono::seconds(30)));
    EXPECT_EQ(r->Result(), HttpResult::Success) << r->Error();
    EXPECT_EQ(handler->received, body);
    EXPECT_TRUE(handler->patternOk);
}

TEST_F(HttpRequestTest, RefusingHandlerStopsTheTransfer) {
    // With a limit of 1, the first chunk of at most 16 KiB is already refused.
    auto handler = std::make_shared<RecordingHandler>(16 * 1024, 1);
    auto r = HttpRequest::Get(server.Url("/bytes?n=10000000"));
    r->SetDownloadHandler(handler);
    r->Send(world);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Result(), HttpResult::ConnectionError);
    EXPECT_LT(handler->received, 10000000u);
    // A refused body is not a complete one, so CompleteContent must not be called.
    EXPECT_EQ(std::count(handler->events.begin(), handler->events.end(), "complete"), 0);
}

// Takes the request by value so that the suspended routine keeps it alive; the flag is a reference
// and must outlive the routine.
Routine<> AwaitRequest(std::shared_ptr<HttpRequest> r, bool& resumed) {
    co_await r;
    resumed = true;
}

TEST_F(HttpRequestTest, AbortEndsTheRequestWithTheAbortTextAndResumesTheWaitingRoutine) {
    auto r = HttpRequest::Get(server.Url("/stall"));
    r->Send(world);
    bool resumed = false;
    auto* go = world.CreateSceneObject("host");
    auto* b = go->AddComponent<Behaviour>();
    b->StartRoutine(AwaitRequest(r, resumed));
    // Lets the routine start and wait on the request. The server holds /stall open after 10 bytes,
    // so the request cannot complete by itself meanwhile.
    RunFrames(5);
    EXPECT_TRUE(r->IsRunning());
    r->Abort();
    // The routine resumes from the frame loop, so frames have to run after the abort.
    RunFrames(2);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(r->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(r->Error(), "Request aborted");
}

TEST_F(HttpRequestTest, WithoutANetworkARequestEndsAtOnceAndReachesNoServer) {
    testkit::TempDir package{"http-package"}, data{"http-data"};
    auto env = Environment::ForDesktop(package.Path(), data.Path());
    // The network setting is looked up in the current environment, so the scope must be open
    // before Send.
    Environment::Scope scope(*env);
    env->GetSettings().Set(std::string(Reachability::kSettingKey), "none");
    auto handler = std::make_shared<RecordingHandler>(1024);
    auto r = HttpRequest::Get(server.Url("/text"));
    r->SetDownloadHandler(handler);
    r->Send(world);
    // No frame has run since Send, so the request was finished inside that call.
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(r->Error(), HttpRequest::kNoNetworkError);
    // Gives any late callback a chance to arrive before the event list is checked.
    RunFrames(3);
    EXPECT_TRUE(handler->events.empty());

    // The setting is read per request: back on a network, the same server answers.
    env->GetSettings().Set(std::string(Reachability::kSettingKey), "wifi");
    auto again = HttpRequest::Get(server.Url("/text"));
    again->Send(world);
    ASSERT_TRUE(RunUntilDone(again));
    EXPECT_EQ(again->Result(), HttpResult::Success);
}

TEST_F(HttpRequestTest, TimeLimitsEndSilentTransfersAsConnectionErrors) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        const char* path;
        milliseconds stallLimit;  // zero: a 1 s overall limit instead
        const char* error;
    };
    // An empty error text is found in any string, so the overall-limit case relies on the check
    // that Error is not empty. The /stall case shows that the limit also applies after bytes have
    // arrived.
    for (const Case& c : {Case{"no answer, overall limit", "/silent", milliseconds(0), ""},
                          Case{"silent after some bytes", "/stall", milliseconds(400), "nothing received for 0.4 s"},
                          Case{"no answer", "/silent", milliseconds(400), "nothing received for 0.4 s"}}) {
        SCOPED_TRACE(c.name);
        auto r = HttpRequest::Get(server.Url(c.path));
        if (c.stallLimit.count()) r->SetStallTimeout(c.stallLimit);
        else r->SetTimeout(1);
        const auto start = std::chrono::steady_clock::now();
        r->Send(world);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_EQ(r->Result(), HttpResult::ConnectionError);
        EXPECT_FALSE(r->Error().empty());
        EXPECT_NE(r->Error().find(c.error), std::string::npos) << r->Error();
        // Guards against ending too early: a stall case must take at least its 400 ms, and the 1 s
        // overall limit is allowed 100 ms of tolerance.
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.stallLimit.count() ? c.stallLimit : milliseconds(900));
    }
}

// One byte every 1.2 s is slow but not silent: a 2 s stall limit must not
// end it (a byte-rate rule of 1 byte/s would, after 2 s).
TEST_F(HttpRequestTest, SlowButSteadyBodyIsNotAStall) {
    // Three bytes take about 3.6 s in all, well over the 2 s limit, while each single gap of 1.2 s
    // stays below it.
    auto r = HttpRequest::Get(server.Url("/trickle?n=3&ms=1200"));
    r->SetStallTimeout(2);
    r->Send(world);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Result(), HttpResult::Success) << r->Error();
    // The pattern gives 0, 131 and 6. The first byte is zero, so the expected text is built from a
    // list of characters and not from a C string.
    const std::string expected{static_cast<char>(nettest::PatternByte(0)), static_cast<char>(nettest::PatternByte(1)),
                               static_cast<char>(nettest::PatternByte(2))};
    EXPECT_EQ(r->Text(), expected);
}

TEST_F(HttpRequestTest, HeaderValuesCannotInjectLines) {
    auto r = HttpRequest::Get(server.Url("/text"));
    // The line break would end this header and start a second one, X-B. A colon in a name is
    // refused too, as it separates name from value.
    EXPECT_THROW(r->SetRequestHeader("X-A", "1\r\nX-B: 2"), std::invalid_argument);
    EXPECT_THROW(r->SetRequestHeader("X:A", "1"), std::invalid_argument);
    // The refused calls leave the request usable, and the lookup below finds the header under a
    // different case.
    r->SetRequestHeader("Range", "bytes=5-");
    EXPECT_EQ(r->GetRequestHeader("range"), "bytes=5-");
    r->Send(world);
    // A request can be sent only once, and its headers are fixed from then on. The last check
    // shows that these refused calls do not disturb the running transfer.
    EXPECT_THROW(r->Send(world), std::logic_error);
    EXPECT_THROW(r->SetRequestHeader("X", "y"), std::logic_error);
    ASSERT_TRUE(RunUntilDone(r));
}

}  // namespace

// The messaging layer's tasks end later: their outcomes are logged, and topic
// callbacks called, on the main thread in the frame they end.
#include <gtest/gtest.h>

#include <thread>

#include "PlatformFixture.h"

namespace {

using State = MessagingTask::State;

class PushTasks : public PlatformFixture {};

TEST_F(PushTasks, TopicOutcomesAreLoggedAndPassedOnWhenTheTaskEnds) {
    // An outcome holds the end state, the number of frames the task runs and its errors, each a
    // message with an optional code. With a code the line reads "Error.InvalidArgument: ...";
    // without one the message stands alone.
    struct Case {
        const char* what;
        MessagingSdk::TaskOutcome outcome;
        bool ok;
        std::vector<std::string> lines;
    } cases[] = {
        {"completed", {State::Completed, 3, {}}, true, {"SubscribeAsync completed"}},
        {"cancelled", {State::Canceled, 1, {}}, false, {"SubscribeAsync canceled."}},
        {"faulted",
         {State::Faulted, 2, {{"Firebase.Messaging.MessagingException: topic name invalid", "InvalidArgument"},
                              {"System.Net.WebException: offline", std::nullopt}}},
         false,
         {"SubscribeAsync encounted an error.",
          "Error.InvalidArgument: Firebase.Messaging.MessagingException: topic name invalid",
          "System.Net.WebException: offline"}},
    };
    for (const Case& c : cases) {
        // The whole log is compared below, so lines of the previous case must be gone.
        log.Clear();
        MessagingSdk::Of(world).SetTaskOutcome("SubscribeAsync", c.outcome);
        // Empty means the callback has not run, which a plain bool could not tell from an answer
        // of false.
        std::optional<bool> answer;
        FcmManager::SubscribeAsync("news", [&](bool ok) { answer = ok; });
        // Stops one frame short of the end. The completed case takes 3 frames, so after 2 nothing
        // may have happened; the cancelled one takes 1, so no frame is run here.
        RunFrames(c.outcome.frames - 1);
        EXPECT_FALSE(answer) << c.what << ": still running";
        EXPECT_TRUE(log.Entries().empty()) << c.what;
        RunFrames(1);
        // Fails as well when the callback was never called, because an empty optional equals
        // neither true nor false.
        EXPECT_EQ(answer, c.ok) << c.what;
        std::vector<std::string> lines;
        for (const auto& e : log.Entries()) lines.push_back(e.message);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(PushTasks, NoCallbackStillLogsAndThePermissionAnswerDoesNotHoldStartUp) {
    MessagingSdk::Of(world).SetTaskOutcome("UnsubscribeAsync", {State::Canceled, 1, {}});
    // Takes four frames, longer than the other task, so start-up would visibly wait if it depended
    // on this answer.
    MessagingSdk::Of(world).SetTaskOutcome("RequestPermissionAsync", {State::Faulted, 4, {{"denied", "PermissionDenied"}}});
    FcmManager::UnsubscribeAsync("news", nullptr);
    FcmManager::InitializeFirebase();
    EXPECT_TRUE(FcmManager::isFirebaseInitialized) << "set before the permission answer";
    // Enough for both tasks: one ends in the first frame, the other in the fourth.
    RunFrames(4);
    EXPECT_EQ(log.Count(engine::LogType::Info, "UnsubscribeAsync canceled."), 1);
    // Even a faulted task is logged as Info, not as Error.
    EXPECT_EQ(log.Count(engine::LogType::Info, "RequestPermissionAsync encounted an error."), 1);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Error.PermissionDenied: denied"), 1);
}

TEST_F(PushTasks, SettingsChooseTheOutcomeForTheCommandLine) {
    // The value is the end state and, after the colon, the error code that appears in the logged
    // line.
    env->GetSettings().Set("messaging.SubscribeAsync", "faulted:InvalidArgument");
    // Two frames: no answer after the first, and the callback's false after the second.
    env->GetSettings().Set("messagingTaskFrames", std::int64_t(2));
    std::optional<bool> answer;
    FcmManager::SubscribeAsync("news", [&](bool ok) { answer = ok; });
    RunFrames(1);
    EXPECT_FALSE(answer);
    RunFrames(1);
    EXPECT_EQ(answer, false);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Error.InvalidArgument: SubscribeAsync failed on this device"), 1);
}

TEST_F(PushTasks, TokensAndMessagesFromTheSdksThreadWaitForTheMainThread) {
    PushMessageManager::Init();
    std::thread sdk([this] {
        MessagingSdk::Of(world).RaiseToken("registration-token-from-sdk-thread");
        MessagingSdk::Message m;
        m.from = "sender-7";
        MessagingSdk::Of(world).RaiseMessage(m);
    });
    // Joining first makes the next checks certain: both events have been raised by now, so a
    // missing token means it is waiting for a frame, not that the thread was slow.
    sdk.join();
    EXPECT_EQ(PushMessageManager::Token, std::nullopt) << "not before the next frame";
    EXPECT_FALSE(log.Contains("Received a new message"));
    RunFrames(1);
    EXPECT_EQ(PushMessageManager::Token, "registration-token-from-sdk-thread");
    EXPECT_EQ(log.Count(engine::LogType::Info, "from: sender-7"), 1);
    // Handling was moved to the main thread as a whole, so no line may carry the mark of a worker
    // thread.
    for (const auto& e : log.Entries()) EXPECT_FALSE(e.workerThread) << e.message;
    // The token is stored for the scripts but must not appear in the log.
    EXPECT_FALSE(log.Contains("registration-token-from-sdk-thread"));
}

}  // namespace

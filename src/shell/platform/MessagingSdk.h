#pragma once
// Our stand-in for the push messaging SDK: the dependency check, the default
// application instance, the token and message handlers, the permission
// request and topic subscriptions. What the check answers is chosen by the
// setting "messagingDependencies" ("available" (default), "unavailable",
// "throw", or a status name such as "UnavailableMissing"), read when the
// check starts, or by SetCheckOutcome (tests); "messagingDependencyFrames"
// (default 1) is how many frames the check takes.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/DependencyCheckTask.h"
#include "shell/platform/MessagingTask.h"

namespace engine {
class World;
}

class MessagingSdk {
public:
    explicit MessagingSdk(engine::World& world);
    ~MessagingSdk();
    MessagingSdk(const MessagingSdk&) = delete;
    MessagingSdk& operator=(const MessagingSdk&) = delete;
    static MessagingSdk& Of(engine::World& world);
    // The running world's (Facade::GetWorld()); throws std::logic_error with no world.
    static MessagingSdk& Current();

    struct Outcome {
        bool throws = false;
        DependencyStatus status = DependencyStatus::Available;
        int frames = 1;
    };
    void SetCheckOutcome(Outcome outcome) { override_ = outcome; }

    // Throws std::runtime_error when the outcome says so.
    std::shared_ptr<DependencyCheckTask> CheckAndFixDependenciesAsync();
    void TouchDefaultInstance() { defaultInstance_ = true; }
    bool HasDefaultInstance() const { return defaultInstance_; }

    // What the tasks of an operation ("RequestPermissionAsync", "SubscribeAsync",
    // "UnsubscribeAsync") end with: by default completed one frame later. Set
    // here (tests) or by the setting "messaging.<operation>": "completed",
    // "canceled", "faulted" or "faulted:<ErrorCode>" (a messaging exception
    // with that code); "messagingTaskFrames" is how many frames they take.
    struct TaskOutcome {
        MessagingTask::State state = MessagingTask::State::Completed;
        int frames = 1;
        std::vector<MessagingTask::Error> errors;
    };
    void SetTaskOutcome(const std::string& operation, TaskOutcome outcome) { taskOverrides_[operation] = std::move(outcome); }
    std::shared_ptr<MessagingTask> StartTask(const std::string& operation);

    struct Message {
        std::string from;
        std::string link;
        bool hasNotification = false;
        std::string title, body, titleLocalizationKey, bodyLocalizationKey;
        std::map<std::string, std::string> data;
    };
    std::function<void(const std::string& token)> tokenReceived;
    std::function<void(const Message&)> messageReceived;

    // --- the other side: what the device's SDK would raise, on any thread.
    // On the main thread the handler runs at once; from another thread the
    // event waits for the start of the next frame, so handlers (and the
    // scripts reading the token) only ever run on the main thread.
    void RaiseToken(const std::string& token);
    void RaiseMessage(const Message& message);

private:
    void DeliverRaised();
    Outcome CurrentOutcome() const;
    engine::World& world_;
    std::optional<Outcome> override_;
    std::map<std::string, TaskOutcome> taskOverrides_;
    int hook_ = 0;
    std::mutex raisedMutex_;                    // guards raised_
    std::vector<std::function<void()>> raised_;  // events from other threads
    bool defaultInstance_ = false;
};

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
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/DependencyCheckTask.h"

namespace engine {
class World;
}

class MessagingSdk {
public:
    explicit MessagingSdk(engine::World& world) : world_(world) {}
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

    struct Message {
        std::string from;
        std::string link;
        bool hasNotification = false;
        std::string title, body, titleLocalizationKey, bodyLocalizationKey;
        std::map<std::string, std::string> data;
    };
    std::function<void(const std::string& token)> tokenReceived;
    std::function<void(const Message&)> messageReceived;

    // --- the other side: what the device's SDK would raise
    void RaiseToken(const std::string& token) {
        if (tokenReceived) tokenReceived(token);
    }
    void RaiseMessage(const Message& message) {
        if (messageReceived) messageReceived(message);
    }

private:
    Outcome CurrentOutcome() const;
    engine::World& world_;
    std::optional<Outcome> override_;
    bool defaultInstance_ = false;
};
